// The entries in the compiled-predicate convention: a short assembly entry adapts the stack to a
// C++ body and leaves to the continuation.
#include "compiledConventionExports.h"

#include "runtimeCore/hashValueString.h"
#include "runtimeCore/termLayout.h"
#include "runtimeTypes.h"

#include <cstring>

extern "C" __attribute__((visibility("hidden"), cdecl, used)) void
cvxr_getReal10Body(const std::uint8_t* real10, double** output) {
  const double value = cvx::runtime::extendedToDouble(real10);
  auto* block = reinterpret_cast<double*>(cvx::kernel::AllocAtomicHeapWithContext(8, 6, 0));
  std::memcpy(block, &value, 8);
  *output = block;
}

extern "C" __attribute__((visibility("hidden"), cdecl, used)) void
cvxr_hashValueStringBody(const char16_t* text, std::uint32_t* result) {
  *result = cvx::runtime::HashValueString(std::u16string_view(text));
}

// Both entries take two arguments. Stack at entry: [esp] second argument, [esp+4] first argument,
// [esp+8] caller's EBP, [esp+12] continuation.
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

        .globl cvxr_HashValueString_Ravave
        .type cvxr_HashValueString_Ravave, @function
cvxr_HashValueString_Ravave:
        push dword ptr [esp]
        push dword ptr [esp + 8]
        call cvxr_hashValueStringBody
        add esp, 16
        pop ebp
        ret
        .size cvxr_HashValueString_Ravave, . - cvxr_HashValueString_Ravave
        .att_syntax prefix
)");
