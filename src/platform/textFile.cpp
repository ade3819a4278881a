// Whole-file reading and buffered text-file writing over POSIX file
// descriptors. Every failing system call raises fileError with the system's text.
#include "platform/textFile.h"

#include "platform/committedPages.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cvx::platform {

namespace {

std::u16string systemText(int error) {
  return utf8ToUtf16(std::strerror(error));
}

[[noreturn]] void raise(const std::string& path, const char16_t* operation, int error) {
  throw fileError(utf8ToUtf16(path), operation, systemText(error));
}

// The refusal of an input larger than the reader takes. `regular`: its size said so before any
// read; otherwise (a pipe, a device) it gave more bytes than that.
[[noreturn]] void raiseTooLarge(const std::string& path, std::uint64_t largest, bool regular) {
  std::u16string text = regular ? u"the file is larger than " : u"the input goes on past ";
  throw fileError(utf8ToUtf16(path), u"Read", text + utf8ToUtf16(std::to_string(largest)) + u" bytes");
}

// The largest file that is read whole.
constexpr std::uint64_t maxReadableSize = 2147483647;

} // namespace

fileError::fileError(std::u16string fileName, std::u16string operation, std::u16string systemMessage)
    : std::runtime_error("file operation '" + utf16ToUtf8(operation) + "' failed on '" +
                         utf16ToUtf8(fileName) + "': " + utf16ToUtf8(systemMessage)),
      fileName_(std::move(fileName)), operation_(std::move(operation)),
      systemMessage_(std::move(systemMessage)) {}

namespace {

// File bytes in memory that is not cleared before the file is read into it (source files are
// read whole, and clearing them first would cost a pass over the memory).
class unclearedBytes {
public:
  std::uint8_t* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // Keeps the first bytes; new ones are left as they are.
  void resize(std::size_t size) {
    if (size > capacity_) {
      // Exact for the first size; by half again for a file that grows while it is read.
      const std::size_t capacity = std::max(size, capacity_ + capacity_ / 2);
      std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
      // The file is read straight into it: large pages, fewer faults than one per small page.
      if (capacity >= 65536) offerLargePages(grown.get(), capacity);
      if (size_) std::memcpy(grown.get(), bytes_.get(), size_);
      bytes_ = std::move(grown);
      capacity_ = capacity;
    }
    size_ = size;
  }

private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Reads the whole file into `bytes` (a vector or unclearedBytes): straight into a buffer of the
// size the file has; a file that grew since, or one without a size (a pipe, a device), is read on
// in chunks. Nothing beyond `largest` bytes is read: a regular file is refused by its size before
// the first read, any other input once it gives more.
template <class Buffer>
void readWholeFileInto(const std::string& nativePath, Buffer& bytes,
                       std::uint64_t largest = maxReadableSize) {
  largest = std::min(largest, maxReadableSize);
  // Opened without waiting, so that a pipe without a writer is read as empty instead of blocking
  // the open; the reads below wait as usual.
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) raise(nativePath, u"Open", errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    raise(nativePath, u"Open", error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    raise(nativePath, u"Open", EISDIR);
  }
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > largest) {
    ::close(fd);
    raiseTooLarge(nativePath, largest, true);
  }
  const bool regular = S_ISREG(info.st_mode);
  bytes.resize(regular ? static_cast<std::size_t>(info.st_size) : 0);
  std::size_t used = 0;
  std::uint8_t chunk[65536];
  for (;;) {
    if (!regular && used == bytes.size()) {
      // A pipe or a device: room to read straight into, doubled each time (one copy of what was
      // read per doubling, instead of one per chunk), up to one byte more than the largest.
      bytes.resize(static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max<std::size_t>(2 * used, sizeof chunk), largest + 1)));
    }
    const bool full = used == bytes.size();
    const ssize_t n =
        full ? ::read(fd, chunk, sizeof chunk) : ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      raise(nativePath, u"Read", error);
    }
    if (n == 0) break;
    if (full) {
      bytes.resize(used + static_cast<std::size_t>(n));
      std::memcpy(bytes.data() + used, chunk, static_cast<std::size_t>(n));
    }
    used += static_cast<std::size_t>(n);
    if (used > largest) {
      ::close(fd);
      raiseTooLarge(nativePath, largest, false);
    }
  }
  bytes.resize(used);
  ::close(fd);
}

} // namespace

std::vector<std::uint8_t> readWholeFile(const std::string& nativePath, std::uint64_t largest) {
  std::vector<std::uint8_t> bytes;
  readWholeFileInto(nativePath, bytes, largest);
  return bytes;
}

namespace {

// Closes the descriptor when the scope is left, also by an exception.
struct openedFile {
  int fd;
  ~openedFile() {
    if (fd >= 0) ::close(fd);
  }
};

} // namespace

namespace {

// Opens an existing file for reading, relative to a folder's descriptor (or AT_FDCWD).
// Non-blocking, so that a pipe of that name is not waited on; it is not a regular file anyway.
int openExisting(int folder, const char* path) {
  constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
#if defined(O_NOATIME)
  // Reading does not write the file's access time: a file written shortly before would otherwise
  // have its record written again by the first read. Only the file's owner may ask for that.
  const int fd = ::openat(folder, path, flags | O_NOATIME);
  if (fd >= 0 || errno != EPERM) return fd;
#endif
  return ::openat(folder, path, flags);
}

// The file's size from its status, or no value when it is not a regular file.
std::optional<std::size_t> regularFileSize(int fd, const std::string& nativePath) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) raise(nativePath, u"Open", errno);
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > maxReadableSize) raise(nativePath, u"Read", EFBIG);
  return static_cast<std::size_t>(info.st_size);
}

} // namespace

std::optional<std::size_t> readExistingFileInto(const std::string& nativePath,
                                                std::vector<std::uint8_t>& bytes) {
  openedFile file{openExisting(AT_FDCWD, nativePath.c_str())};
  if (file.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raise(nativePath, u"Open", errno);
  }
  const std::optional<std::size_t> regularSize = regularFileSize(file.fd, nativePath);
  if (!regularSize) return std::nullopt;
  const std::size_t size = *regularSize;
  if (bytes.size() < size) bytes.resize(size);
  std::size_t used = 0;
  while (used < size) {
    const ssize_t n = ::read(file.fd, bytes.data() + used, size - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(nativePath, u"Read", errno);
    }
    if (n == 0) break; // the file shrank since its size was taken
    used += static_cast<std::size_t>(n);
  }
  return used;
}

std::optional<std::size_t> readExistingFileInto(const folderHandle& folder, const std::string& nativePath,
                                                std::vector<std::uint8_t>& bytes) {
  const std::size_t slash = nativePath.find_last_of('/');
  const char* entry = nativePath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  openedFile file{openExisting(folder.descriptor(), entry)};
  if (file.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raise(nativePath, u"Open", errno);
  }
  std::size_t used = 0;
  bool sized = false;
  for (;;) {
    if (used == bytes.size()) {
      if (sized) {
        // The file grew since its size was taken: read on into a larger buffer.
        if (used > maxReadableSize) raise(nativePath, u"Read", EFBIG);
        bytes.resize(used + used / 2 + 1);
      } else {
        // It does not fit: its status tells whether it is a regular file and how large it is. One
        // byte more than its size lets the read that finds its end land in the buffer.
        const std::optional<std::size_t> size = regularFileSize(file.fd, nativePath);
        if (!size) return std::nullopt;
        if (bytes.size() < *size + 1) bytes.resize(*size + 1);
        sized = true;
      }
    }
    const ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EISDIR) return std::nullopt;
      if (errno == EAGAIN) return used; // a pipe with nothing in it now
      raise(nativePath, u"Read", errno);
    }
    if (n == 0) return used;
    used += static_cast<std::size_t>(n);
    // A regular file gives fewer bytes than asked for only at its end: no read is needed to find it.
    if (used < bytes.size()) return used;
  }
}

namespace {

// Writes every byte to an opened file and closes it; a fault is raised under nativePath.
void writeAllAndClose(openedFile& file, const std::string& nativePath, std::string_view bytes) {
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

} // namespace

void writeWholeFile(const std::string& nativePath, std::string_view bytes) {
  openedFile file{::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0) raise(nativePath, u"Create", errno);
  writeAllAndClose(file, nativePath, bytes);
}

void replaceWholeFile(const std::string& nativePath, std::string_view bytes) {
  // A name of this process beside the file, so that the rename stays on one file system.
  const std::string temporary = nativePath + ".new-" + std::to_string(::getpid());
  try {
    {
      openedFile file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
      if (file.fd < 0) raise(nativePath, u"Create", errno);
      writeAllAndClose(file, nativePath, bytes);
    }
    if (::rename(temporary.c_str(), nativePath.c_str()) != 0) raise(nativePath, u"Replace", errno);
  } catch (const fileError&) {
    ::unlink(temporary.c_str());
    throw;
  }
}

std::u16string readTextFile(const std::string& nativePath) {
  unclearedBytes bytes;
  readWholeFileInto(nativePath, bytes);
  return decodeText(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

textFileWriter::textFileWriter(const std::string& nativePath, textFileEncoding encoding,
                               textFileOpening opening)
    : path_(nativePath), encoding_(encoding) {
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (opening == textFileOpening::append ? O_APPEND : O_TRUNC);
  fd_ = ::open(nativePath.c_str(), flags, 0644);
  if (fd_ < 0) raise(nativePath, u"Create", errno);
  if (encoding_ == textFileEncoding::utf16) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && info.st_size == 0) buffer_ = "\xFF\xFE";
  }
}

textFileWriter::~textFileWriter() {
  if (fd_ >= 0) {
    try {
      close();
    } catch (const fileError&) {
      // Destruction cannot report; callers that care call close() first.
    }
  }
}

void textFileWriter::write(std::u16string_view text) {
  if (fd_ < 0) raise(path_, u"Write", EBADF);
  if (encoding_ == textFileEncoding::ansi) {
    for (const char c : utf16ToAnsi(text)) {
      if (c == '\n') buffer_.push_back('\r');
      buffer_.push_back(c);
    }
  } else {
    for (const char16_t c : text) {
      if (c == u'\n') buffer_.append("\r\0", 2);
      buffer_.push_back(static_cast<char>(c & 0xFF));
      buffer_.push_back(static_cast<char>(c >> 8));
    }
  }
  if (buffer_.size() >= 65536) flush();
}

void textFileWriter::writeBytes(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(path_, u"Write", errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

void textFileWriter::flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  writeBytes(pending);
}

void textFileWriter::close() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) raise(path_, u"Close", errno);
}

} // namespace cvx::platform
