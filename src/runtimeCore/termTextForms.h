// The layout-free leaves of the text form of terms, written to an output stream: quoted strings
// and characters with their escapes, binaries as $[01,FF,0A], the 8-digit hexadecimal form of a
// word, decimal integers, reals with a domain's digits and the "@" forms of two-word values. The
// term writer walks a term by its type descriptor and calls these for the leaves.
#pragma once

#include "outputStream.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace cvx::runtime {

// A double quote, the text with its escapes, a double quote. 8-bit strings are converted to
// UTF-16 by the caller and written the same way.
void writeQuotedString(OutputStream& out, std::u16string_view text);
// An apostrophe, the character (escaped like in strings), an apostrophe.
void writeQuotedCharacter(OutputStream& out, char16_t c);
// "$[" + two upper-case hexadecimal digits per byte separated by "," + "]".
void writeBinaryForm(OutputStream& out, std::span<const std::uint8_t> bytes);
// Exactly 8 upper-case hexadecimal digits.
void writeWordForm(OutputStream& out, std::uint32_t word);
void writeDecimal(OutputStream& out, std::int64_t value);
void writeDecimal(OutputStream& out, std::uint64_t value);
// "%.*g" with min(digits, 15) significant digits.
void writeReal(OutputStream& out, double value, std::uint32_t digits);
// keyword + "(" + 8-digit word0 + "," + 8-digit word1 + ")", as in @factDB(...) and @obj_proc(...).
void writeTwoWordForm(OutputStream& out, std::string_view keyword, std::uint32_t word0, std::uint32_t word1);

} // namespace cvx::runtime
