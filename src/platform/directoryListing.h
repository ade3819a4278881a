// Listing a directory's immediate subdirectories, as the include-directory index needs them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

// The immediate subdirectories of the directory (hidden ones included, "." and ".." not), each
// as the directory's name, a backslash and the entry's name, sorted by entry name so that the
// result does not depend on the file system's order. Empty when the directory cannot be listed.
std::vector<std::u16string> immediateSubdirectories(std::u16string_view directory);

} // namespace cvx::platform
