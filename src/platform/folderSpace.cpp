// The free space of a folder's file system over statvfs (see folderSpace.h).
#include "platform/folderSpace.h"

#include <sys/statvfs.h>

namespace cvx::platform {

std::optional<std::uint64_t> freeBytesInFolder(const std::string& hostFolder) {
  struct statvfs fileSystem {};
  if (::statvfs(hostFolder.c_str(), &fileSystem) != 0) return std::nullopt;
  return std::uint64_t(fileSystem.f_bavail) * fileSystem.f_frsize;
}

} // namespace cvx::platform
