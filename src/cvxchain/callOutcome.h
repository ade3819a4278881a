// How an exported call ends, and the one place where that ending reaches the kernel. The engine
// raises C++ exceptions; an export runs the engine inside `guarded`, so that every C++ object is
// destroyed before `settle` raises a run-time error or fails (both unwind like longjmp, past any
// destructor still pending).
#pragma once

#include "cvxchain/core/chainError.h"
#include "cvxkern/kernelTypes.h"

#include <cstdint>
#include <new>

namespace cvx::chain::exports {

struct callOutcome {
  enum class ending : std::uint32_t { returned, failed, raised };
  ending how;
  std::uint32_t code;   // the library's error code when raised
  std::uint32_t osCode; // the Windows error code of a 1336 error
};

// Windows' "not enough memory", for an allocation the engine could not make.
inline constexpr std::uint32_t outOfMemoryOsCode = 8;

// Runs `body` (returning true for success, false for "nothing found") and catches what it raises.
template <class Body> callOutcome guarded(Body&& body) noexcept {
  try {
    return body() ? callOutcome{callOutcome::ending::returned, 0, 0}
                  : callOutcome{callOutcome::ending::failed, 0, 0};
  } catch (const chainError& e) {
    return {callOutcome::ending::raised, e.code(), e.osCode()};
  } catch (const std::bad_alloc&) {
    return {callOutcome::ending::raised, osNativeError, outOfMemoryOsCode};
  } catch (...) {
    return {callOutcome::ending::raised, osNativeError, 0};
  }
}

// Returns when the call returned; otherwise fails (the kernel's failure) or raises the error: 1336
// with the library's text "OS error: %d", 777 as the kernel's error exit, the others by code.
void settle(callOutcome outcome);

// Raises a library error through the kernel (see settle).
[[noreturn]] void raiseThroughKernel(std::uint32_t code, std::uint32_t osCode);

} // namespace cvx::chain::exports
