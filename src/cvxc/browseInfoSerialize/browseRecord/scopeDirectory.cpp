#include "cvxc/browseInfoSerialize/browseRecord/scopeDirectory.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"

#include <filesystem>

namespace cvx::compiler::browseInfoSerialize {

scopeDirectory::scopeDirectory(const std::u16string& directory) {
  if (directory.empty())
    hostDirectory_ = ".";
  else
    hostDirectory_ = platform::hostPath(directory);
  if (hostDirectory_ && hostDirectory_->empty()) hostDirectory_.reset();
}

std::optional<std::string> scopeDirectory::hostPathOf(const std::u16string& fileName) const {
  if (!hostDirectory_) return platform::hostPath(fileName);
  return *hostDirectory_ + "/" + platform::utf16ToUtf8(platform::fileNamePart(fileName));
}

bool scopeDirectory::isRegularFile(const std::u16string& fileName) const {
  std::optional<std::string> path = hostPathOf(fileName);
  std::error_code ignored;
  return path && std::filesystem::is_regular_file(*path, ignored);
}

} // namespace cvx::compiler::browseInfoSerialize
