// The free space of the drive that holds a folder, as an unprivileged caller may use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::platform {

// Bytes free to this process on the file system of the folder at `hostFolder`; nullopt when the
// system cannot tell (no such folder).
std::optional<std::uint64_t> freeBytesInFolder(const std::string& hostFolder);

} // namespace cvx::platform
