// The full path of a file name as the host sees it: absolute, with "." and ".." and symbolic
// links resolved, so that two names of one existing file give one text. The linker compares
// input names through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvx::platform {

// Empty when the name does not reach an existing file.
std::optional<std::string> fullPathName(std::string_view name);

} // namespace cvx::platform
