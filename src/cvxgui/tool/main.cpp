// cvxguiprobe: drives the GUI library from the command line and prints what it does, for tests
// and for trying the library out. Numbers are decimal or 0x hex; argument validation is on, the
// custom-class check off, and the dialog base units are 8 x 16.
#include "platform/toolMain.h"
#include "probeCommands.h"

#include <cstring>
#include <iostream>

namespace {

constexpr const char* usage =
    "usage: cvxguiprobe template LIST OUT      the dialog template of a window-definition list\n"
    "       cvxguiprobe windef FILE            the window-definition list of a dialog template\n"
    "       cvxguiprobe flags window FLAGS     0xSTYLE 0xEXSTYLE of window flags\n"
    "       cvxguiprobe flags control WINTYPE FLAGS\n"
    "                                          0xSTYLE 0xEXSTYLE CHECKED READONLY of control flags\n"
    "       cvxguiprobe event MSG WPARAM LPARAM MODIFIERS\n"
    "                                          the events of one message to a library child window\n"
    "       cvxguiprobe run SCRIPT             a script against the headless window model\n";

struct command {
  const char* name;
  int (*run)(const cvx::gui::probe::arguments&, std::ostream&);
};

constexpr command commands[] = {
    {"template", cvx::gui::probe::templateCommand}, {"windef", cvx::gui::probe::windefCommand},
    {"flags", cvx::gui::probe::flagsCommand},       {"event", cvx::gui::probe::eventCommand},
    {"run", cvx::gui::probe::runCommand},
};

int probe(int argc, char** argv) {
  if (argc >= 2) {
    for (const auto& c : commands) {
      if (std::strcmp(argv[1], c.name) != 0) continue;
      const int status = c.run(cvx::gui::probe::arguments(argv + 2, argv + argc), std::cout);
      if (status == 2) std::cerr << usage;
      return status;
    }
  }
  std::cerr << usage;
  return 2;
}
} // namespace

int main(int argc, char** argv) {
  return cvx::platform::runTool("cvxguiprobe", 1, [&] { return probe(argc, argv); });
}
