// Exported integer arithmetic over the portable core's checked operations.
#include "integerExports.h"

#include "runtimeCore/integerArithmetic.h"
#include "runtimeCore/realFunctions.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime::api {
namespace {

// Performs 64-bit arithmetic, powers, rounding and 32-bit bit operations, mostly by running a core
// function inside callCore and passing on its result. 64-bit results handed out as pointers go
// through onHeap, which copies the value into a new heap block; the rest are returned by value.
// onHeap runs only after callCore has returned, so no block is allocated before the result exists.
// The bit operations and abs_iu bypass callCore, and no state is kept here between calls.
template <class T> const T* onHeap(T value) {
  auto* block = kernel::AllocAtomicHeap(sizeof(T));
  std::memcpy(block, &value, sizeof(T));
  return reinterpret_cast<const T*>(block);
}

} // namespace

// Both pointers must refer to readable values, which are read inside the callCore lambda. The sum
// gets its own block, so the operands stay unchanged and a and b may be the same pointer.
const std::int64_t* CVX_STDCALL addInteger64(const std::int64_t* a, const std::int64_t* b) {
  return onHeap(callCore([&] { return cvx::runtime::addInteger64(*a, *b); }));
}
const std::int64_t* CVX_STDCALL subInteger64(const std::int64_t* a, const std::int64_t* b) {
  return onHeap(callCore([&] { return cvx::runtime::subInteger64(*a, *b); }));
}
const std::uint64_t* CVX_STDCALL addUnsigned64(const std::uint64_t* a, const std::uint64_t* b) {
  return onHeap(callCore([&] { return cvx::runtime::addUnsigned64(*a, *b); }));
}
// Signedness decides which results fit: 3 - 5 is -2 for subInteger64 but has no unsigned 64-bit
// value.
const std::uint64_t* CVX_STDCALL subUnsigned64(const std::uint64_t* a, const std::uint64_t* b) {
  return onHeap(callCore([&] { return cvx::runtime::subUnsigned64(*a, *b); }));
}

// Takes and returns plain values, so unlike addInteger64 it needs no heap block for the sum.
std::int64_t CVX_STDCALL addInteger64_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return cvx::runtime::addInteger64(a, b); });
}
std::int64_t CVX_STDCALL subInteger64_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return cvx::runtime::subInteger64(a, b); });
}
std::uint64_t CVX_STDCALL addUnsigned64_ravave(std::uint64_t a, std::uint64_t b) {
  return callCore([&] { return cvx::runtime::addUnsigned64(a, b); });
}
std::uint64_t CVX_STDCALL subUnsigned64_ravave(std::uint64_t a, std::uint64_t b) {
  return callCore([&] { return cvx::runtime::subUnsigned64(a, b); });
}
std::int64_t CVX_STDCALL mulInteger64_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return mulInteger64(a, b); });
}
std::uint64_t CVX_STDCALL mulUnsigned64_ravave(std::uint64_t a, std::uint64_t b) {
  return callCore([&] { return mulUnsigned64(a, b); });
}
std::int64_t CVX_STDCALL int64div_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return int64div(a, b); });
}
std::int64_t CVX_STDCALL int64mod_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return int64mod(a, b); });
}
std::int64_t CVX_STDCALL int64quot_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return int64quot(a, b); });
}
std::int64_t CVX_STDCALL int64rem_ravave(std::int64_t a, std::int64_t b) {
  return callCore([&] { return int64rem(a, b); });
}
std::uint64_t CVX_STDCALL uint64quot_ravave(std::uint64_t a, std::uint64_t b) {
  return callCore([&] { return uint64quot(a, b); });
}
std::uint64_t CVX_STDCALL uint64rem_ravave(std::uint64_t a, std::uint64_t b) {
  return callCore([&] { return uint64rem(a, b); });
}
// Without negative operands, rounding down and rounding toward zero agree, so the quot and rem
// functions serve here too: 17 and 5 give 3 and 2. Signed operands lack this property, as -7 / 2
// may round to -4 or -3.
std::uint64_t CVX_STDCALL uint64div_ravave(std::uint64_t a, std::uint64_t b) {
  return uint64quot_ravave(a, b);
}
std::uint64_t CVX_STDCALL uint64mod_ravave(std::uint64_t a, std::uint64_t b) {
  return uint64rem_ravave(a, b);
}
void CVX_STDCALL int64div32(const std::int64_t* a, std::int32_t b, const std::int64_t** quotient,
                            std::int32_t* remainder) {
  // Both results are computed before either output is written, so the outputs stay untouched
  // unless the division completes. Only the quotient needs a block; a remainder is smaller in
  // magnitude than the 32-bit divisor.
  const QuotientRemainder32 result = callCore([&] { return cvx::runtime::int64div32(*a, b); });
  *quotient = onHeap(result.quotient);
  *remainder = result.remainder;
}
// onHeap takes its block type from the core's result, which must therefore be exactly std::int64_t
// to match this return type.
const std::int64_t* CVX_STDCALL int64xReal(const std::int64_t* a, double x) {
  return onHeap(callCore([&] { return cvx::runtime::int64xReal(*a, x); }));
}
std::int64_t CVX_STDCALL Power64i(std::int64_t base, std::uint32_t exponent) {
  return callCore([&] { return powerSigned64(base, exponent); });
}
std::uint64_t CVX_STDCALL Power64u(std::uint64_t base, std::uint32_t exponent) {
  return callCore([&] { return powerUnsigned64(base, exponent); });
}
// The exponent is unsigned, so a caller's -1 would arrive as 4294967295.
std::int32_t CVX_STDCALL Power(std::int32_t base, std::uint32_t exponent) {
  return callCore([&] { return powerSigned32(base, exponent); });
}
std::uint32_t CVX_STDCALL Power(std::uint32_t base, std::uint32_t exponent) {
  return callCore([&] { return powerUnsigned32(base, exponent); });
}
double CVX_STDCALL Power(double base, double exponent) {
  return callCore([&] { return powerReal(base, exponent); });
}
// The qualified name is essential: an unqualified call would find this function itself and recurse
// without end.
std::int32_t CVX_STDCALL roundToInteger(double x) {
  return callCore([&] { return cvx::runtime::roundToInteger(x); });
}
std::int64_t CVX_STDCALL roundToInteger64(double x) {
  return callCore([&] { return cvx::runtime::roundToInteger64(x); });
}
std::uint32_t CVX_STDCALL roundToUnsigned(double x) {
  return callCore([&] { return cvx::runtime::roundToUnsigned(x); });
}
std::uint64_t CVX_STDCALL roundToUnsigned64(double x) {
  return callCore([&] { return cvx::runtime::roundToUnsigned64(x); });
}
std::int32_t CVX_STDCALL abs_ii(std::int32_t value) {
  return callCore([&] { return absSigned(value); });
}
// The unsigned result has room for 2147483648, the magnitude of the lowest 32-bit integer, which
// abs_ii's return type cannot hold.
std::uint32_t CVX_STDCALL abs_iu(std::int32_t value) {
  return absUnsigned(value);
}
std::uint32_t CVX_STDCALL bitAnd(std::uint32_t a, std::uint32_t b) {
  return a & b;
}
std::uint32_t CVX_STDCALL bitOr(std::uint32_t a, std::uint32_t b) {
  return a | b;
}
std::uint32_t CVX_STDCALL bitXor(std::uint32_t a, std::uint32_t b) {
  return a ^ b;
}
std::uint32_t CVX_STDCALL bitNot(std::uint32_t a) {
  return ~a;
}
// The count is taken modulo 32, as the processor's shift instructions do.
std::uint32_t CVX_STDCALL bitLeft(std::uint32_t value, std::uint32_t count) {
  // C++ leaves a 32-bit shift by 32 or more undefined, so the mask is required. A count of 33
  // shifts by 1, and 32 returns the value unchanged.
  return value << (count & 31);
}
// The operand is unsigned, so zeros enter from the left: 0x80000000 shifted by 31 gives 1, with no
// copying of a sign bit.
std::uint32_t CVX_STDCALL bitRight(std::uint32_t value, std::uint32_t count) {
  return value >> (count & 31);
}

} // namespace cvx::runtime::api
