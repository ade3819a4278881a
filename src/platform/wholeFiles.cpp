#include "platform/wholeFiles.h"

#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvx::platform {
namespace {

[[noreturn]] void raise(const std::string& path, const char16_t* operation, int error) {
  throw fileError(utf8ToUtf16(path), operation, utf8ToUtf16(std::strerror(error)));
}

// The largest file that is read whole.
constexpr std::uint64_t maxReadableSize = 2147483647;

// Closes the descriptor when the scope is left, also by an exception.
struct openedFile {
  int fd;
  ~openedFile() {
    if (fd >= 0) ::close(fd);
  }
};

} // namespace

std::optional<std::vector<std::uint8_t>> readExistingFile(const std::string& nativePath) {
  // Non-blocking, so that a pipe of that name is not waited on; it is not a regular file anyway.
  openedFile file{::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raise(nativePath, u"Open", errno);
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) raise(nativePath, u"Open", errno);
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > maxReadableSize) raise(nativePath, u"Read", EFBIG);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(nativePath, u"Read", errno);
    }
    if (n == 0) break; // the file shrank since its size was taken
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

void writeWholeFile(const std::string& nativePath, std::string_view bytes) {
  openedFile file{::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0) raise(nativePath, u"Create", errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(nativePath, u"Write", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  const int result = ::close(file.fd);
  file.fd = -1;
  if (result != 0) raise(nativePath, u"Close", errno);
}

} // namespace cvx::platform
