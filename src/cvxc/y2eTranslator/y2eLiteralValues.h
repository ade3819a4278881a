// The values of the literals the parser delivers as text: integral literals as unsigned 64-bit
// values, elements of binary literals as signed 32-bit values, reals as doubles (read by the run
// time's locale-independent reader, so the compiler's values equal the program's), the digit
// check of reals and the bytes of a binary literal whose elements are all integral literals.
// Problems are reported at the literal and a substitute value is returned.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxc/yTree/yTree.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::compiler::y2eTranslator {

using basicTypes::cursor;

// The most significant digits a real literal keeps.
constexpr std::uint32_t maximalRealDigits = 16;

// The text as an unsigned 64-bit value (flag unsigned); beyond 64 bits or no number: error 302
// at the cursor and 0.
basicTypes::compileTimeInt_ex _mk_IntegralValue(std::u16string_view text, const cursor& position);
// The text as a value of `integer`; out of range or no number: error 302 and 0.
std::int32_t _mk_IntegralValue32(std::u16string_view text, const cursor& position);
// The text as a `real`, then the digit check; not convertible: error 302 and 0.0 (no digit check).
double _mk_FloatValue(std::u16string_view text, const cursor& position);
// Warning 300 when the digits before the exponent, leading zeros not counted, are more than 16.
// A text without exactly one "." is left alone.
void checkStringForMaximumDigits(std::u16string_view text, const cursor& position);
// The number of significant digits that checkStringForMaximumDigits counts (0 when it counts
// nothing).
std::uint32_t significantDigits(std::u16string_view text);

// Every element is an integral literal (true for the empty list).
bool isOnlyIntegralConstant(yTree::yList<yTree::yTerm> elements);
// One byte per element, in a zero-filled block of the current region; an element outside
// 0 .. 255 gives error 224 (or 302 beyond 32 bits) at the element and leaves its byte 0.
eTree::eBinary _termList2binary(yTree::yList<yTree::yTerm> elements);

} // namespace cvx::compiler::y2eTranslator
