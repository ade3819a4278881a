// Stand-in for the probe's `run` command until the headless window model and the API layer that
// it drives exist: reports that it is not implemented.
#include "probeCommands.h"

namespace cvx::gui::probe {

int runCommand(const arguments&, std::ostream& out) {
  out << "error c998 run: not implemented\n";
  return 1;
}

} // namespace cvx::gui::probe
