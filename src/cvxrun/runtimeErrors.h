// How the i386 run time raises its run-time errors: the texts of its codes are registered with the
// kernel under the run time's module handle, and a CoreError of the portable core is re-raised
// through the kernel (integer overflow and division by zero as the processor's own exceptions).
//
// The kernel unwinds like longjmp, so callCore catches the core's exception, leaves the catch
// block and only then raises: no C++ exception or object that needs destruction is live then.
#pragma once

#include "cvxkern/kernel.h"
#include "runtimeCore/coreError.h"

#include <new>
#include <stdexcept>

namespace cvx::runtime {

kernel::ModuleHandle runtimeModule();

// A caught CoreError in plain words: the code and its arguments prepared for the kernel's format.
struct PendingError {
  std::uint32_t code = 0;
  std::uint32_t argumentCount = 0;
  std::uint32_t arguments[4] = {};
};

PendingError prepareForKernel(const CoreError& error);
// The kernel's error 206 for a host allocation of the portable core that failed or was too large
// for the host (the size it asked for is not known: reported as 0xFFFFFFFF).
PendingError heapExhaustedForKernel();
[[noreturn]] void raiseThroughKernel(const PendingError& error);

// Runs `body` and returns its result; a CoreError it throws is raised through the kernel, and so is
// a host allocation that fails (as error 206), which would otherwise end the process.
template <class Body> decltype(auto) callCore(Body&& body) {
  PendingError pending;
  try {
    return body();
  } catch (const CoreError& error) {
    pending = prepareForKernel(error);
  } catch (const std::bad_alloc&) {
    pending = heapExhaustedForKernel();
  } catch (const std::length_error&) {
    pending = heapExhaustedForKernel();
  }
  raiseThroughKernel(pending);
}

} // namespace cvx::runtime
