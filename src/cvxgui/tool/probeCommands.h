// The probe's commands: each takes its command-line arguments, writes its report to `out` and
// gives the exit code (0 done, 1 an error that it printed as "error CODE [TEXT]", 2 bad usage).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cvx::gui::probe {

using arguments = std::vector<std::string>;

int templateCommand(const arguments& args, std::ostream& out);
int windefCommand(const arguments& args, std::ostream& out);
int flagsCommand(const arguments& args, std::ostream& out);
int eventCommand(const arguments& args, std::ostream& out);
int runCommand(const arguments& args, std::ostream& out);

// A number written in decimal or as 0x hex, taking all 32 bits; false for anything else.
bool parseNumber(const std::string& text, std::uint32_t& value);

} // namespace cvx::gui::probe
