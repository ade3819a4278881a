// The exported comparison and unification of terms: the standard order of a domain's terms
// (results 1 less, 2 equal, 3 greater), the direct comparisons that generated code calls for
// binaries, objects and 64-bit numbers, unification of bound terms (failing or raising 333) and
// the error for terms that cannot be matched.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

struct TBinary; // a binary: its data, preceded by the size word
struct RObject; // an object reference

using CompareResultWord = std::uint32_t;

CompareResultWord CVX_STDCALL compareTerms(const rTypeLibrary* library, const void* a, const void* b);
CompareResultWord CVX_STDCALL Comparison(const TBinary* a, const TBinary* b);
// Objects: identical references are equal; otherwise the bases of the heap blocks that hold them.
CompareResultWord CVX_STDCALL Comparison(const RObject* a, const RObject* b);
CompareResultWord CVX_STDCALL Comparison_I64(std::int64_t a, std::int64_t b);
CompareResultWord CVX_STDCALL Comparison_U64(std::uint64_t a, std::uint64_t b);
// Returns when the terms match (symbols: the same pointer); otherwise fails.
void CVX_STDCALL Unify(const rTypeLibrary* library, const void* a, const void* b);
// Returns when the terms compare equal; otherwise raises error 333.
void CVX_STDCALL MustUnify(const rTypeLibrary* library, const void* a, const void* b);
[[noreturn]] void CVX_STDCALL Error_TermsCannotBeMatched(const rTypeLibrary* library, const void* a,
                                                         const void* b);
[[noreturn]] void CVX_STDCALL Error_TermsCannotBeMatched2(const rTypeLibrary* library, const void* a,
                                                          const char16_t* text);

// In the compiled-predicate convention; arguments: type library, a, b, address of the result.
extern "C" void cvxr_CompareTerms_Ravave();

} // namespace cvx::runtime::api
