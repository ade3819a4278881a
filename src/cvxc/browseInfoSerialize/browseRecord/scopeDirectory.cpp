/*
 * Resolves the directory once in the constructor and then joins file names to it; without a usable
 * directory, each file name is resolved on its own.
 */
#include "cvxc/browseInfoSerialize/browseRecord/scopeDirectory.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"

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
  // Any directory in the name is dropped, so both forms give the same path.
  return *hostDirectory_ + "/" + platform::utf16ToUtf8(platform::fileNamePart(fileName));
}

} // namespace cvx::compiler::browseInfoSerialize
