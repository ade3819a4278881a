// The collector's own messages: its warnings go to the exception log, and those that report an
// error become run-time error 205 in the kernel call that was in the collector when it gave them;
// its fatal aborts end the process with the report of error 204.
#define GC_THREADS
#include "cvxkern/collectorMessages.h"

#include "cvxkern/errors.h"
#include "platform/processServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gc/gc.h>
#include <string>
#include <string_view>

namespace cvx::kernel::detail {
namespace {

constexpr std::string_view kWarningPrefix = "GC Warning: ";

// Warnings that only describe what the collector does next: a failed allocation still ends in a
// null result (error 206), a large block that is allocated again is a hint on performance, and a
// stop signal sent again to a thread that had already stopped is harmless. A cycle of objects with
// finalisers is the program's own affair: those objects stay uncollected, and an error raised in
// whatever allocation happened to collect would blame unrelated code.
constexpr std::string_view kLogOnlyWarnings[] = {
    "Out of memory",
    "Out of Memory",
    "Failed to expand heap",
    "Repeated allocation of very large block",
    "Duplicate suspend signal",
    "Finalization cycle",
};

// The thread's pending error message: written by the collector's warning procedure on the thread,
// read by the thread's own raise.
thread_local char pendingMessage[kCollectorMessageSize];

bool isLogOnly(std::string_view message) {
  for (std::string_view start : kLogOnlyWarnings)
    if (message.substr(0, start.size()) == start) return true;
  return false;
}

void logMessage(const char* message) {
  if (ExceptionLogLevel() != 0) cvxLogPrintf(0, "%s\n", message);
}

void GC_CALLBACK onWarning(char* format, GC_word argument) {
  char message[kCollectorMessageSize];
  formatCollectorMessage(format, argument, message);
  CollectorCallState& state = collectorCallState;
  if (state.depth > 0 && !state.pending && !isLogOnly(message)) {
    std::memcpy(pendingMessage, message, sizeof message);
    state.pending = 1;
    return;
  }
  logMessage(message);
}

// The collector cannot go on: nothing may be allocated any more (its lock may be held), so the
// report is written directly.
void GC_CALLBACK onAbort(const char* message) {
  logMessage(message ? message : "");
  std::string text = "error r204: Fatal error in Garbage Collector";
  if (message) text += std::string(" (") + message + ")";
  platform::debugOutput(text + "\n");
  platform::exitProcess(kernelError::collectorFatal);
}

} // namespace

thread_local CollectorCallState collectorCallState __attribute__((tls_model("initial-exec"))) = {0, 0};

void formatCollectorMessage(const char* format, std::uint32_t argument,
                            char (&message)[kCollectorMessageSize]) {
  message[0] = 0;
  if (!format) return;
  std::string_view text = format;
  if (text.substr(0, kWarningPrefix.size()) == kWarningPrefix) format += kWarningPrefix.size();
  int n = std::snprintf(message, sizeof message, format, static_cast<unsigned long>(argument));
  std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof message - 1);
  message[length] = 0;
  while (length > 0 &&
         (message[length - 1] == '\n' || message[length - 1] == '\r' || message[length - 1] == ' '))
    message[--length] = 0;
}

void installCollectorMessageHandlers() {
  GC_set_warn_proc(onWarning);
  GC_set_abort_func(onAbort);
}

void raisePendingCollectorMessage() {
  char message[kCollectorMessageSize];
  std::memcpy(message, pendingMessage, sizeof message);
  collectorCallState.pending = 0;
  logMessage(message);
  RunTimeError(kernelError::collectorError, message);
}

} // namespace cvx::kernel::detail
