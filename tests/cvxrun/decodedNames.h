// Decorated names read by the outside decoder llvm-undname, for the export-table tests of the
// i386 libraries.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cvx::test {

// Each name that the decoder could decode, with its decoding.
std::map<std::string, std::string> decodedNames(const std::vector<std::string>& names);

} // namespace cvx::test
