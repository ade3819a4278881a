// Reading the files cvxexec is given (an image, objects): the whole file, or one line on the
// standard error, "cvxexec: FILE: cannot be read (reason)", for a missing, unreadable or
// directory entry, or one larger than largestInputFile (an endless input once it has given that).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::exec {

// An image or object is mapped into the program's 32-bit address space beside the run time and
// the collected heap: a file beyond this is none it runs (and reading more under the emulator
// would take long).
inline constexpr std::uint64_t largestInputFile = 64u << 20;

std::optional<std::vector<std::uint8_t>> readInputFile(const char* path);

} // namespace cvx::exec
