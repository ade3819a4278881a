// Comparison and unification over the portable core's compareTerms.
#include "comparisonExports.h"

#include "runtimeCore/termComparison.h"
#include "runtimeCore/typeDescriptorLayout.h"
#include "runtimeErrors.h"
#include "termTextExports.h"

namespace cvx::runtime::api {
namespace {

CompareResultWord word(CompareResult result) {
  return static_cast<CompareResultWord>(result);
}

// Compares under the type that `library` describes. The allocator serves the core during this one
// comparison, and callCore handles the errors the core raises.
CompareResult compare(const rTypeLibrary* library, const void* a, const void* b) {
  return callCore([&] {
    HeapTermAllocator allocator(50);
    return cvx::runtime::compareTerms(processMemory(), allocator, addressOf(library), addressOf(a),
                                      addressOf(b));
  });
}

} // namespace

CompareResultWord CVX_STDCALL compareTerms(const rTypeLibrary* library, const void* a, const void* b) {
  return word(compare(library, a, b));
}

// Needs no type library, as binaries are compared by their contents.
CompareResultWord CVX_STDCALL Comparison(const TBinary* a, const TBinary* b) {
  return word(compareBinaries(processMemory(), addressOf(a), addressOf(b)));
}

// Pointers to different sub-objects of one object have different addresses, so each is first
// reduced to the start of its heap block: 0x1008 and 0x1010 in a block at 0x1000 are equal. A
// pointer without a block stands for itself. Different objects are ordered by address.
CompareResultWord CVX_STDCALL Comparison(const RObject* a, const RObject* b) {
  if (a == b) return word(CompareResult::equal);
  const auto base = [](const RObject* object) {
    const void* block = kernel::GetAllocatedMemoryBaseAddress(object);
    return block ? addressOf(block) : addressOf(object);
  };
  return word(compareNumbers(base(a), base(b)));
}

// Signed and unsigned need separate exports: the bits of -1 are less than 1 here, but the largest
// value in Comparison_U64.
CompareResultWord CVX_STDCALL Comparison_I64(std::int64_t a, std::int64_t b) {
  return word(compareNumbers(a, b));
}

CompareResultWord CVX_STDCALL Comparison_U64(std::uint64_t a, std::uint64_t b) {
  return word(compareNumbers(a, b));
}

void CVX_STDCALL Unify(const rTypeLibrary* library, const void* a, const void* b) {
  // Symbols are equal only when they are the same pointer, so their terms are not compared; other
  // types go through the full comparison. A mismatch is an ordinary failure, not an error.
  const bool symbols = TypeView(processMemory(), addressOf(library)).kind() == TypeKind::symbolType;
  if (symbols ? a == b : compare(library, a, b) == CompareResult::equal) return;
  kernel::Run_Fail();
}

// Here a mismatch is an error that shows both terms, where Unify would just fail.
void CVX_STDCALL MustUnify(const rTypeLibrary* library, const void* a, const void* b) {
  if (compare(library, a, b) != CompareResult::equal) Error_TermsCannotBeMatched(library, a, b);
}

// Turns `b` into text first, as the second form takes it ready-made; `a` is converted there and
// comes first in the message.
void CVX_STDCALL Error_TermsCannotBeMatched(const rTypeLibrary* library, const void* a, const void* b) {
  Error_TermsCannotBeMatched2(library, a, toString(library, addressOf(b)));
}

void CVX_STDCALL Error_TermsCannotBeMatched2(const rTypeLibrary* library, const void* a,
                                             const char16_t* text) {
  const char16_t* first = toString(library, addressOf(a));
  kernel::RunTimeErrorFromModule(runtimeModule(), static_cast<std::uint32_t>(ErrorCode::termsCannotBeMatched),
                                 first, text);
}

} // namespace cvx::runtime::api

// Gives the assembly below a C name to call, and `used` keeps it although no C++ code refers to
// it. The entry pushes result, b, a and library in cdecl order; the source offset grows by 8 each
// time because every push also moves ESP by 4. After the call, `add esp, 32` drops the four pushed
// words and the four original ones, which leaves the saved EBP to pop and the continuation for
// `ret`.
extern "C" __attribute__((visibility("hidden"), cdecl, used)) void
cvxr_compareTermsBody(const cvx::runtime::rTypeLibrary* library, const void* a, const void* b,
                      std::uint32_t* result) {
  *result = cvx::runtime::api::compareTerms(library, a, b);
}

// Stack at entry: [esp] result address, [esp+4] b, [esp+8] a, [esp+12] type library, [esp+16]
// caller's EBP, [esp+20] continuation.
__asm__(R"(
        .intel_syntax noprefix
        .text
        .globl cvxr_CompareTerms_Ravave
        .type cvxr_CompareTerms_Ravave, @function
cvxr_CompareTerms_Ravave:
        push dword ptr [esp]
        push dword ptr [esp + 8]
        push dword ptr [esp + 16]
        push dword ptr [esp + 24]
        call cvxr_compareTermsBody
        add esp, 32
        pop ebp
        ret
        .size cvxr_CompareTerms_Ravave, . - cvxr_CompareTerms_Ravave
        .att_syntax prefix
)");
