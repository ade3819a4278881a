// The installed phase seams: the compiler's own unless a test installed others.
#include "cvxc/compiler/phaseSeams.h"

namespace cvx::compiler {
namespace {
PhaseSeams* installed = nullptr;
} // namespace

PhaseSeams& phaseSeams() {
  return installed ? *installed : compilerSeams();
}
void installPhaseSeams(PhaseSeams* seams) {
  installed = seams;
}

} // namespace cvx::compiler
