// Letter case and white space of UTF-16 texts, the same on every host (no locale): the
// lower- and upper-casing that option names, command-file names and file names are compared
// with. Lowering follows charClass; upper-casing covers ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic, other characters stay unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::platform {

char16_t toLowerChar(char16_t c);
char16_t toUpperChar(char16_t c);

std::u16string toLowerCase(std::u16string_view text);
std::u16string toUpperCase(std::u16string_view text);

// A 64-bit hash of the text with letter case ignored (FNV-1a over its lower-cased units): the same
// value for a name in any letter case, for tables that keep a name's hash instead of the name (two
// different names of a run share one with a chance of about n*n / 2^65 for n names).
std::uint64_t caseFoldedHash(std::u16string_view text);

// Whether two texts are equal when letter case is ignored.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);

// Whether the character is white space in the system's classification: blank, tab, line feed,
// vertical tab, form feed, carriage return, and the Unicode blanks (no-break space and the like).
bool isSpaceChar(char16_t c);

// The text without white space at both ends.
std::u16string_view trimSpaces(std::u16string_view text);

} // namespace cvx::platform
