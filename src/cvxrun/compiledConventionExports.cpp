// The entries in the compiled-predicate convention: a short assembly entry adapts the stack to a
// C++ body and leaves to the continuation.
#include "compiledConventionExports.h"

#include "cvxrun/core/termLayout.h"
#include "runtimeTypes.h"

#include <cstring>

extern "C" __attribute__((visibility("hidden"), cdecl, used)) void
cvxr_getReal10Body(const std::uint8_t* real10, double** output) {
  const double value = cvx::runtime::extendedToDouble(real10);
  auto* block = reinterpret_cast<double*>(cvx::kernel::AllocAtomicHeapWithContext(8, 6, 0));
  std::memcpy(block, &value, 8);
  *output = block;
}

// Stack at entry: [esp] output address, [esp+4] real address, [esp+8] caller's EBP,
// [esp+12] continuation.
__asm__(R"(
        .intel_syntax noprefix
        .text
        .globl cvxr_getReal10_Ravave
        .type cvxr_getReal10_Ravave, @function
cvxr_getReal10_Ravave:
        push dword ptr [esp]
        push dword ptr [esp + 8]
        call cvxr_getReal10Body
        add esp, 16
        pop ebp
        ret
        .size cvxr_getReal10_Ravave, . - cvxr_getReal10_Ravave
        .att_syntax prefix
)");
