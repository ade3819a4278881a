// The exception log "cvxkernExceptions.log" in the current directory: one line per write, the
// file opened for appending and closed each time, the thread's last system error kept. Its level
// is read once at load from the setting "ExceptionLog" (see platform/settings.h).
#include "cvxkern/errors.h"
#include "platform/processServices.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace cvx::kernel {
namespace {

constexpr const char* kLogFileName = "cvxkernExceptions.log";
std::atomic<std::uint32_t> logLevel{0};

void appendLine(const std::string& line) {
  std::uint32_t saved = platform::lastSystemError();
  platform::appendToFile(kLogFileName, line);
  platform::setLastSystemError(saved);
}

} // namespace

std::uint32_t ExceptionLogLevel() {
  return logLevel.load();
}
void SetExceptionLogLevel(std::uint32_t level) {
  logLevel = level;
}

void CVX_CDECL cvxLogPrintf(std::uint32_t level, const char* format, ...) {
  if (level >= logLevel.load() || !format) return;
  char buffer[2048];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (n < 0) return;
  appendLine(std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                             : sizeof buffer - 1));
}

void CVX_STDCALL CVXLog(std::uint32_t level, const char* text) {
  std::uint32_t current = logLevel.load();
  if (current == 0 || level > current || !text) return;
  appendLine(std::string(text) + "\n");
}

void CVX_STDCALL CVXLogW(std::uint32_t level, const char16_t* text) {
  std::uint32_t current = logLevel.load();
  if (current == 0 || level > current || !text) return;
  appendLine(platform::utf16ToUtf8(text) + "\n");
}

} // namespace cvx::kernel
