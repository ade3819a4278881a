// How the i386 run time raises its run-time errors: the texts of its codes are registered with the
// kernel under the run time's module handle, and a CoreError of the portable core is re-raised
// through the kernel (integer overflow and division by zero as the processor's own exceptions).
//
// The kernel unwinds like longjmp, so callCore catches the core's exception, leaves the catch
// block and only then raises: no C++ exception or object that needs destruction is live then.
#pragma once

#include "cvxkern/kernel.h"
#include "cvxrun/core/coreError.h"

namespace cvx::runtime {

kernel::ModuleHandle runtimeModule();

// A caught CoreError in plain words: the code and its arguments prepared for the kernel's format.
struct PendingError {
  std::uint32_t code = 0;
  std::uint32_t argumentCount = 0;
  std::uint32_t arguments[4] = {};
};

PendingError prepareForKernel(const CoreError& error);
[[noreturn]] void raiseThroughKernel(const PendingError& error);

// Runs `body` and returns its result; a CoreError it throws is raised through the kernel.
template <class Body> decltype(auto) callCore(Body&& body) {
  PendingError pending;
  try {
    return body();
  } catch (const CoreError& error) {
    pending = prepareForKernel(error);
  }
  raiseThroughKernel(pending);
}

} // namespace cvx::runtime
