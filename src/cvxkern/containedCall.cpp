// Calls into code that a program handed to the kernel (the exception hook, finalisers) so that
// nothing it does, failing, raising or faulting, goes on past the call: RunContained inside the
// platform's structured guard.
#include "cvxkern/engine.h"
#include "platform/i386/structuredExceptions.h"

namespace cvx::kernel {

ContainedEnd runContained(void (*callback)(void*), void* argument) {
  struct Call {
    void (*callback)(void*);
    void* argument;
    int end;
  } call{callback, argument, static_cast<int>(ContainedEnd::escaped)};
  platform::runGuarded(
      [](void* c) {
        auto* call = static_cast<Call*>(c);
        call->end = RunContained(call->callback, call->argument);
      },
      &call, nullptr);
  return static_cast<ContainedEnd>(call.end);
}

} // namespace cvx::kernel
