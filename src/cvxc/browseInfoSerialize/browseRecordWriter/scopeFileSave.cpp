// Writing a scope file: its whole content in place over the old one, or a file error naming the
// scope file with the system's reason.
#include "cvxc/browseInfoSerialize/browseRecordWriter/scopeFileSave.h"

#include "platform/fileInPlace.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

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
  int error = 0;
  if (!platform::rewriteFileInPlace(*path, bytes, error)) fail(fileName, error);
}

} // namespace cvx::compiler::browseInfoSerialize
