// The exported 64-bit integer arithmetic, powers, rounding and bit operations. Overflow raises the
// processor's integer-overflow exception and division by zero its divide exception, which the
// kernel reports; rounding out of range raises error 302. The pointer forms return a new 8-byte
// pointer-free block.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

const std::int64_t* CVX_STDCALL addInteger64(const std::int64_t* a, const std::int64_t* b);
const std::int64_t* CVX_STDCALL subInteger64(const std::int64_t* a, const std::int64_t* b);
const std::uint64_t* CVX_STDCALL addUnsigned64(const std::uint64_t* a, const std::uint64_t* b);
const std::uint64_t* CVX_STDCALL subUnsigned64(const std::uint64_t* a, const std::uint64_t* b);
std::int64_t CVX_STDCALL addInteger64_ravave(std::int64_t a, std::int64_t b);
std::int64_t CVX_STDCALL subInteger64_ravave(std::int64_t a, std::int64_t b);
std::uint64_t CVX_STDCALL addUnsigned64_ravave(std::uint64_t a, std::uint64_t b);
std::uint64_t CVX_STDCALL subUnsigned64_ravave(std::uint64_t a, std::uint64_t b);
std::int64_t CVX_STDCALL mulInteger64_ravave(std::int64_t a, std::int64_t b);
std::uint64_t CVX_STDCALL mulUnsigned64_ravave(std::uint64_t a, std::uint64_t b);
std::int64_t CVX_STDCALL int64div_ravave(std::int64_t a, std::int64_t b);
std::int64_t CVX_STDCALL int64mod_ravave(std::int64_t a, std::int64_t b);
std::int64_t CVX_STDCALL int64quot_ravave(std::int64_t a, std::int64_t b);
std::int64_t CVX_STDCALL int64rem_ravave(std::int64_t a, std::int64_t b);
std::uint64_t CVX_STDCALL uint64quot_ravave(std::uint64_t a, std::uint64_t b);
std::uint64_t CVX_STDCALL uint64rem_ravave(std::uint64_t a, std::uint64_t b);
// The same two operations under their second exported names.
std::uint64_t CVX_STDCALL uint64div_ravave(std::uint64_t a, std::uint64_t b);
std::uint64_t CVX_STDCALL uint64mod_ravave(std::uint64_t a, std::uint64_t b);
// The quotient of *a by b truncated toward zero (a new block in *quotient) and the low 32 bits
// of a - quotient * b in *remainder.
void CVX_STDCALL int64div32(const std::int64_t* a, std::int32_t b, const std::int64_t** quotient,
                            std::int32_t* remainder);
// *a times x, rounded half away from zero, in a new block.
const std::int64_t* CVX_STDCALL int64xReal(const std::int64_t* a, double x);
std::int64_t CVX_STDCALL Power64i(std::int64_t base, std::uint32_t exponent);
std::uint64_t CVX_STDCALL Power64u(std::uint64_t base, std::uint32_t exponent);
std::int32_t CVX_STDCALL Power(std::int32_t base, std::uint32_t exponent);
std::uint32_t CVX_STDCALL Power(std::uint32_t base, std::uint32_t exponent);
double CVX_STDCALL Power(double base, double exponent);
std::int32_t CVX_STDCALL roundToInteger(double x);
std::int64_t CVX_STDCALL roundToInteger64(double x);
std::uint32_t CVX_STDCALL roundToUnsigned(double x);
std::uint64_t CVX_STDCALL roundToUnsigned64(double x);
std::int32_t CVX_STDCALL abs_ii(std::int32_t value);
std::uint32_t CVX_STDCALL abs_iu(std::int32_t value);
std::uint32_t CVX_STDCALL bitAnd(std::uint32_t a, std::uint32_t b);
std::uint32_t CVX_STDCALL bitOr(std::uint32_t a, std::uint32_t b);
std::uint32_t CVX_STDCALL bitXor(std::uint32_t a, std::uint32_t b);
std::uint32_t CVX_STDCALL bitNot(std::uint32_t a);
std::uint32_t CVX_STDCALL bitLeft(std::uint32_t value, std::uint32_t count);
std::uint32_t CVX_STDCALL bitRight(std::uint32_t value, std::uint32_t count);

} // namespace cvx::runtime::api
