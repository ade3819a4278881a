// Directory listing over opendir/readdir; entries of unknown type are asked with stat.
#include "platform/directoryListing.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace cvx::platform {

std::vector<std::u16string> immediateSubdirectories(std::u16string_view directory) {
  std::vector<std::u16string> names;
  const auto host = hostPath(directory);
  if (!host) return {};
  DIR* listing = ::opendir(host->c_str());
  if (listing == nullptr) return {};
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDirectory = entry->d_type == DT_DIR;
    // For a link the entry type says only that it is a link. stat follows it, so a link to a
    // directory is listed, while a dangling one fails stat and is left out.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info {};
      isDirectory = ::stat((*host + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (isDirectory) names.push_back(hostBytesToUtf16(name));
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  // Trailing separators are dropped so that the join adds exactly one: a directory given as `src\`
  // with the entry `a` yields `src\a`. A name made only of separators leaves an empty prefix.
  std::u16string prefix(directory);
  while (!prefix.empty() && isPathSeparator(prefix.back())) prefix.pop_back();
  for (auto& name : names) name = prefix + u"\\" + name;
  return names;
}

} // namespace cvx::platform
