// Console streams over the POSIX file descriptors 1 and 2. Text goes out as UTF-8; the error
// colour is the terminal's bright red, only when the descriptor is a terminal.
#include "platform/console.h"

#include "platform/textEncoding.h"

#include <cerrno>
#include <unistd.h>

namespace cvx::platform {

namespace {
// Returns 0, or the errno of the write that failed.
int writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
} // namespace

consoleOutput::consoleOutput(standardStream which)
    : fd_(which == standardStream::output ? STDOUT_FILENO : STDERR_FILENO), terminal_(::isatty(fd_) == 1) {}

void consoleOutput::write(std::u16string_view text) {
  // A stray byte of a host file name is written back as that byte, so the name shows as it is.
  int error = writeAll(fd_, hostBytesFromUtf16(text));
  if (error && !writeError_) writeError_ = error;
}

void consoleOutput::flush() {}

bool consoleOutput::beginErrorColour() {
  if (!terminal_) return false;
  writeAll(fd_, "\x1b[91m");
  return true;
}

void consoleOutput::endErrorColour() {
  writeAll(fd_, "\x1b[0m");
}

consoleOutput& standardOutput() {
  static consoleOutput out(standardStream::output);
  return out;
}

consoleOutput& standardError() {
  static consoleOutput err(standardStream::error);
  return err;
}

} // namespace cvx::platform
