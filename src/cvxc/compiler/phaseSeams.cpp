// The installed phase seams; the default object leaves every phase empty.
#include "cvxc/compiler/phaseSeams.h"

namespace cvx::compiler {
namespace {
PhaseSeams emptySeams;
PhaseSeams* installed = &emptySeams;
} // namespace

PhaseSeams& phaseSeams() {
  return *installed;
}
void installPhaseSeams(PhaseSeams* seams) {
  installed = seams ? seams : &emptySeams;
}

} // namespace cvx::compiler
