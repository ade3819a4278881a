// Implements debuggerOutput.h.
#include "debuggerOutput.h"

#include "textEncoding.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace cvx::platform {
namespace {

std::atomic<DebuggerOutputSink> installedSink{nullptr};
std::mutex fileMutex;

} // namespace

void outputDebugString(std::u16string_view text) {
  // The pointer is loaded once, so a sink swapped by another thread cannot turn null between the
  // test and the call.
  if (DebuggerOutputSink sink = installedSink.load()) {
    sink(text);
    return;
  }
  const char* path = std::getenv("CVX_DEBUG_OUTPUT");
  if (!path || !*path) return;
  const std::string bytes = utf16ToUtf8(text);
  // The file is opened, appended to and closed for each text; the lock keeps this process's
  // threads from doing so at once.
  std::lock_guard lock(fileMutex);
  if (FILE* file = std::fopen(path, "ab")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

DebuggerOutputSink setDebuggerOutputSink(DebuggerOutputSink sink) {
  return installedSink.exchange(sink);
}

} // namespace cvx::platform
