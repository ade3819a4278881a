// Files written and read in place over POSIX descriptors (see fileInPlace.h).
#include "platform/fileInPlace.h"

#include "platform/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvx::platform {

namespace {

// A file open for writing and the length it had (0 for a file just created).
struct openedFile {
  int descriptor = -1;
  off_t oldLength = 0;
};

// Opens the file for writing; a file that did not exist is created and noted in the folder's
// cached listing. Descriptor -1 with errno set when neither works.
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
    newEntryNote note(path);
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
bool writeWhole(const openedFile& file, std::span<const std::uint8_t> bytes) {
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

bool rewriteFileInPlace(const std::string& path, std::span<const std::uint8_t> bytes, int& error) {
  errno = 0;
  const openedFile file = openForWriting(path);
  if (file.descriptor < 0) {
    error = errno;
    return false;
  }
  bool written = writeWhole(file, bytes);
  error = errno;
  // Emptied before it goes: a reader that opened the file before the writer's guard was taken
  // reads it through its own descriptor once the guard is free, and must find nothing sound.
  if (!written) static_cast<void>(::ftruncate(file.descriptor, 0));
  if (::close(file.descriptor) != 0 && written) written = false, error = errno;
  if (!written) ::unlink(path.c_str());
  return written;
}

fileForReading::fileForReading(const std::optional<std::string>& path)
    : descriptor_(path ? ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1) {}

fileForReading::~fileForReading() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::vector<std::uint8_t>> fileForReading::readHead(std::size_t count) const {
  std::vector<std::uint8_t> head(count);
  std::size_t done = 0;
  while (done < head.size()) {
    ssize_t read = ::pread(descriptor_, head.data() + done, head.size() - done, static_cast<off_t>(done));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    done += static_cast<std::size_t>(read);
  }
  head.resize(done);
  return head;
}

bool isRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace cvx::platform
