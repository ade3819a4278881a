// Full path names over POSIX realpath.
#include "platform/fullPath.h"

#include <climits>
#include <cstdlib>

namespace cvx::platform {

std::optional<std::string> fullPathName(std::string_view name) {
  std::string copy(name);
  char buffer[PATH_MAX];
  if (!::realpath(copy.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

} // namespace cvx::platform
