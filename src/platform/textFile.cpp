// Whole-file reading, source-text decoding and buffered text-file writing over POSIX file
// descriptors. Every failing system call raises fileError with the system's text.
#include "platform/textFile.h"

#include "platform/textEncoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The largest file that is read whole.
constexpr std::uint64_t maxReadableSize = 2147483647;

// Stand-in for the system's test whether bytes are UTF-16 text: most 16-bit units look like
// Latin text (high byte 0, low byte not 0) and none is a NUL.
bool looksLikeUtf16(const std::vector<std::uint8_t>& bytes) {
  std::size_t latin = 0;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t low = bytes[i];
    const std::uint8_t high = bytes[i + 1];
    if (low == 0 && high == 0) return false;
    if (high == 0) ++latin;
  }
  return units > 0 && latin * 2 >= units;
}

} // namespace

fileError::fileError(std::u16string fileName, std::u16string operation, std::u16string systemMessage)
    : std::runtime_error("file operation '" + utf16ToUtf8(operation) + "' failed on '" +
                         utf16ToUtf8(fileName) + "': " + utf16ToUtf8(systemMessage)),
      fileName_(std::move(fileName)), operation_(std::move(operation)),
      systemMessage_(std::move(systemMessage)) {}

std::vector<std::uint8_t> readWholeFile(const std::string& nativePath) {
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise(nativePath, u"Open", errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    raise(nativePath, u"Open", error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    raise(nativePath, u"Open", EISDIR);
  }
  if (static_cast<std::uint64_t>(info.st_size) > maxReadableSize) {
    ::close(fd);
    raise(nativePath, u"Read", EFBIG);
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      raise(nativePath, u"Read", error);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > maxReadableSize) {
      ::close(fd);
      raise(nativePath, u"Read", EFBIG);
    }
  }
  ::close(fd);
  return bytes;
}

std::u16string decodeText(const std::vector<std::uint8_t>& bytes) {
  std::u16string raw;
  const bool even = bytes.size() >= 2 && bytes.size() % 2 == 0;
  const bool littleEndianMark = even && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool bigEndianMark = even && bytes[0] == 0xFE && bytes[1] == 0xFF;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bigEndianMark) {
    raw.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      raw.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
  } else if (even && (littleEndianMark || looksLikeUtf16(bytes))) {
    raw.reserve(bytes.size() / 2);
    for (std::size_t i = littleEndianMark ? 2 : 0; i + 1 < bytes.size(); i += 2)
      raw.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  } else if (all.starts_with("\xEF\xBB\xBF")) {
    raw = utf8ToUtf16(all.substr(3));
  } else if (isWellFormedUtf8(all)) {
    raw = utf8ToUtf16(all);
  } else {
    raw = ansiToUtf16(all);
  }
  std::size_t length = raw.size();
  while (length > 0 && raw[length - 1] == 0) --length;
  std::u16string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = raw[i];
    if (c == u'\r' && i + 1 < length && raw[i + 1] == u'\n') continue;
    text.push_back(c);
  }
  return text;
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
