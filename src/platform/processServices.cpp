// Implements the process-level services of processServices.h over POSIX.
#include "platform/processServices.h"

#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <cstdio>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace cvx::platform {

// Thin wrappers over POSIX calls, with errno as the last system error they share. The output-file
// functions leave their failures there, while debugOutput and appendToFile put back the value they
// found, so that logging does not disturb an error the caller has yet to read. Writes go straight
// to descriptors, past stdio's buffers.
void debugOutput(std::string_view text) {
  int saved = errno;
  ssize_t ignored = write(2, text.data(), text.size());
  (void)ignored;
  errno = saved;
}

std::uint32_t lastSystemError() {
  return static_cast<std::uint32_t>(errno);
}
void setLastSystemError(std::uint32_t code) {
  errno = static_cast<int>(code);
}

std::u16string systemErrorText(std::uint32_t code) {
  char buffer[256];
  // This form of strerror_r returns the text's address, which may be a constant string and not the
  // buffer, so only the result is used.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return text ? utf8ToUtf16(text) : std::u16string();
}

std::uint64_t performanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void exitProcess(unsigned code) {
  // _exit skips exit handlers and stdio's own flushing, so buffered output would be lost without
  // this.
  std::fflush(nullptr);
  _exit(static_cast<int>(code));
}

bool appendToFile(const char* fileName, std::string_view bytes) {
  int saved = errno;
  int fd = open(fileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    errno = saved;
    return false;
  }
  ssize_t ignored = write(fd, bytes.data(), bytes.size());
  (void)ignored;
  close(fd);
  errno = saved;
  return true;
}

int createOutputFile(std::u16string_view fileName) {
  std::string name = hostBytesFromUtf16(fileName);
  return open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool writeOutputFile(int handle, const void* bytes, std::size_t size) {
  const auto* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = write(handle, p, size);
    if (n < 0) {
      // Interrupted before any byte was written: the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool closeOutputFile(int handle) {
  return close(handle) == 0;
}

bool writeErrorConsole(std::u16string_view text, bool lightRed) {
  // Asking for the descriptor's flags fails when it is closed, which shows this without writing
  // anything.
  if (fcntl(2, F_GETFD) < 0) return false;
  bool colour = lightRed && isatty(2);
  std::string bytes = utf16ToUtf8(text);
  // Escape sequences are added only for a terminal, so redirected output stays plain text.
  if (colour) bytes = "\x1b[91m" + bytes + "\x1b[0m";
  return writeOutputFile(2, bytes.data(), bytes.size());
}

} // namespace cvx::platform
