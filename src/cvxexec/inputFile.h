// Reading the files cvxexec is given (an image, objects): the whole file, or one line on the
// standard error, "cvxexec: FILE: cannot be read (reason)", for a missing, unreadable or
// directory entry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::exec {

std::optional<std::vector<std::uint8_t>> readInputFile(const char* path);

} // namespace cvx::exec
