// The commands of cvxdbgtool:
//   disasm [--flags N] [--count K] ADDRESS HEX...    bytes placed at ADDRESS
//   disasm --image FILE [--flags N] [--count K] ADDRESS
//   lines FILE [--code-start ADDRESS]
//   value --image FILE --dict ADDRESS --type SCOPE::DOMAIN --at ADDRESS [--radix R]
// Addresses are hexadecimal. Exit code 0 when the command ran, 2 for bad arguments or a file that
// cannot be read or mapped (among them a file larger than any 32-bit image, or a run out of memory).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cvx::debug {

int runDebugTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace cvx::debug
