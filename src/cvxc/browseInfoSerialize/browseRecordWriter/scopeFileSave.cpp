#include "cvxc/browseInfoSerialize/browseRecordWriter/scopeFileSave.h"

#include "platform/paths.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvx::compiler::browseInfoSerialize {

namespace {

[[noreturn]] void fail(const std::u16string& fileName, int error) {
  throw platform::fileError(fileName, u"Scope file writing",
                            platform::utf8ToUtf16(error ? std::strerror(error) : "Input/output error"));
}

// A scope file open for writing and the length it had (0 for a file just created).
struct openedFile {
  int descriptor = -1;
  off_t oldLength = 0;
};

// Opens the file for writing, never waiting (as it would for a pipe); a file that did not exist
// is created and noted in the folder's cached listing. Descriptor -1 with errno set when neither
// works.
openedFile openForWriting(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0) {
      struct stat status {};
      if (::fstat(descriptor, &status) == 0) return {descriptor, status.st_size};
      const int error = errno;
      ::close(descriptor);
      errno = error;
      return {};
    }
    if (errno != ENOENT) return {};
    platform::newEntryNote note(path);
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      note.created();
      return {descriptor, 0};
    }
    // Made by someone else since the first look: open that one.
    if (errno != EEXIST) return {};
  }
  return {};
}

// Writes all bytes from the start of the file and cuts off what is left of a longer old file;
// false with errno set when the system refuses any step. A file of the same length or a new one
// is not cut: cutting costs a change of the file's record even when nothing is cut.
bool writeWhole(const openedFile& file, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(file.descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  const off_t length = static_cast<off_t>(bytes.size());
  return file.oldLength <= length || ::ftruncate(file.descriptor, length) == 0;
}

} // namespace

void saveScopeFile(const std::u16string& fileName, const std::optional<std::string>& path,
                   const std::vector<std::uint8_t>& bytes) {
  if (!path || path->empty())
    throw platform::fileError(fileName, u"Scope file writing",
                              u"The file name cannot be used on this system");
  errno = 0;
  const openedFile file = openForWriting(*path);
  const int descriptor = file.descriptor;
  if (descriptor < 0) fail(fileName, errno);
  bool written = writeWhole(file, bytes);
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
