#include "cvxc/browseInfoSerialize/browseRecordWriter/scopeFileSave.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cvx::compiler::browseInfoSerialize {

namespace {

[[noreturn]] void fail(const std::u16string& fileName, int error) {
  throw platform::fileError(fileName, u"Scope file writing",
                            platform::utf8ToUtf16(error ? std::strerror(error) : "Input/output error"));
}

// Opens the file for writing, never waiting (as it would for a pipe); a file that did not exist
// is created and noted in the folder's cached listing. -1 with errno set when neither works.
int openForWriting(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor >= 0 || errno != ENOENT) return descriptor;
  platform::newEntryNote note(path);
  descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor >= 0) note.created();
  return descriptor;
}

// Writes all bytes from the start of the file and cuts it there; false with errno set when the
// system refuses any step.
bool writeWhole(int descriptor, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0;
}

} // namespace

void saveScopeFile(const std::u16string& fileName, const std::optional<std::string>& path,
                   const std::vector<std::uint8_t>& bytes) {
  if (!path || path->empty())
    throw platform::fileError(fileName, u"Scope file writing",
                              u"The file name cannot be used on this system");
  errno = 0;
  const int descriptor = openForWriting(*path);
  if (descriptor < 0) fail(fileName, errno);
  bool written = writeWhole(descriptor, bytes);
  int error = errno;
  // Emptied before it goes: a reader that opened the file before the guard was taken reads it
  // through its own descriptor once the guard is free, and must find nothing that passes as sound.
  if (!written) static_cast<void>(::ftruncate(descriptor, 0));
  if (::close(descriptor) != 0 && written) written = false, error = errno;
  if (!written) {
    ::unlink(path->c_str());
    fail(fileName, error);
  }
}

} // namespace cvx::compiler::browseInfoSerialize
