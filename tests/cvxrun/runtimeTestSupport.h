// Helpers of the run time's i386 tests: running a call inside a kernel trap and reading the error
// that came out of it.
#pragma once

#include "cvxkern/kernel.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace cvx::runtime::test {

struct TrappedError {
  bool raised = false;
  std::uint32_t code = 0;
  std::uint32_t exceptionCode = 0;
  std::u16string description;
};

// Runs `call` inside a trap frame. The call must hold no object that needs destruction when it
// raises (the kernel unwinds like longjmp); the std::function itself lives outside the trap.
TrappedError trapped(const std::function<void()>& call);

// Runs `call` under a backtrack point: true when it failed (resumed the point), false when it
// returned. The same restriction on objects as for `trapped` applies.
bool fails(const std::function<void()>& call);

// A path in the temporary directory that no other process uses (process id and a counter).
std::filesystem::path uniqueTemporaryPath(std::string_view prefix);

// The run-time export bound under `decoratedName` (a test failure when there is none), as a
// function of type F: tests call exports the way the program loader binds them, so a wrong
// calling convention in the table or the code fails them.
const void* exportedAddress(std::string_view decoratedName);
template <class F> F* exported(std::string_view decoratedName) {
  return reinterpret_cast<F*>(const_cast<void*>(exportedAddress(decoratedName)));
}

} // namespace cvx::runtime::test
