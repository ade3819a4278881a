// Kernel-private: how the collector's warnings and fatal aborts reach the exception log and the
// kernel's errors (205 for an error message, 204 for an abort). The heap installs the handlers
// before the collector starts and brackets each of its calls into the collector.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::kernel::detail {

inline constexpr std::size_t kCollectorMessageSize = 256;

// Installs the collector's warning procedure and abort function.
void installCollectorMessageHandlers();

// Per thread: how deep it is in kernel calls into the collector, and whether the collector gave
// an error message meanwhile. Every allocation touches it, so it is kept small and in the static
// thread-local block (the kernel is loaded with the program).
struct CollectorCallState {
  std::uint32_t depth;
  std::uint32_t pending;
};
extern thread_local CollectorCallState collectorCallState __attribute__((tls_model("initial-exec")));

// Raises the pending error message as error 205.
[[noreturn]] void raisePendingCollectorMessage();

// Brackets a kernel call into the collector on the calling thread. An error message that the
// collector gives on the thread meanwhile is raised as error 205 ("Error in Garbage Collector:
// '<message>'") by the outermost endCollectorCall, once the collector has returned; other
// warnings, and every message outside such a call, are only logged.
inline void beginCollectorCall() {
  ++collectorCallState.depth;
}
inline void endCollectorCall() {
  CollectorCallState& state = collectorCallState;
  if (--state.depth == 0 && state.pending) raisePendingCollectorMessage();
}

// The text of a collector warning: its printf format filled with its one argument, without the
// collector's "GC Warning: " prefix and the line end.
void formatCollectorMessage(const char* format, std::uint32_t argument,
                            char (&message)[kCollectorMessageSize]);

} // namespace cvx::kernel::detail
