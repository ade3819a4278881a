#include "cvxc/browseInfoSerialize/browseRecordWriter/scopeFileSave.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cvx::compiler::browseInfoSerialize {

namespace {

[[noreturn]] void fail(const std::u16string& fileName, int error) {
  throw platform::fileError(fileName, u"Scope file writing",
                            platform::utf8ToUtf16(error ? std::strerror(error) : "Input/output error"));
}

} // namespace

void saveScopeFile(const std::u16string& fileName, const std::optional<std::string>& path,
                   const std::vector<std::uint8_t>& bytes) {
  if (!path || path->empty())
    throw platform::fileError(fileName, u"Scope file writing",
                              u"The file name cannot be used on this system");
  const std::string temporary = *path + ".new";
  errno = 0;
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) fail(fileName, errno);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int error = errno;
  if (std::fclose(file) != 0 && written) written = false, error = errno;
  if (written) {
    platform::newEntryNote note(*path);
    if (std::rename(temporary.c_str(), path->c_str()) != 0)
      written = false, error = errno;
    else
      note.created();
  }
  if (!written) {
    std::remove(temporary.c_str());
    fail(fileName, error);
  }
}

} // namespace cvx::compiler::browseInfoSerialize
