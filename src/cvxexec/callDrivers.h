// Calling loaded code: a foreign (stdcall or cdecl) call with the registers the callee must keep
// checked, and a call in the compiled convention behind a guard backtrack point that reports each
// solution.
#pragma once

#include <cstdint>

namespace cvx::exec {

struct callReport {
  uint32_t espBeforeCall; // after the arguments were pushed
  uint32_t espAfterCall;
  uint32_t changed; // bits 1, 2, 4: the callee changed ebx, esi, edi
};

struct compiledCall {
  void (*onSolution)(); // called once per solution
  const void* runFail;  // the kernel's failure entry: asks for the next solution
};

extern "C" uint32_t cvxexec_callForeign(const void* function, uint32_t count, const uint32_t* words,
                                        callReport* report);
extern "C" void cvxexec_callCompiled(const void* function, uint32_t count, const uint32_t* words,
                                     compiledCall* call);

} // namespace cvx::exec
