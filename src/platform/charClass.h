// Character classes of UTF-16 code units, the same on every machine and in every locale: the
// single place where the tools and the run time decide what is a lower- or upper-case letter, a
// letter, a digit, white space, and how a character changes case. Surrogate halves belong to
// no class.
#pragma once

namespace cvx::platform {

bool isCharLower(char16_t c);
bool isCharUpper(char16_t c);
bool isCharAlpha(char16_t c);
// A letter or a decimal digit.
bool isCharAlphaNumeric(char16_t c);
// A decimal digit of any script.
bool isCharDigit(char16_t c);
// White space: blanks, line ends, form feed and the Unicode line and paragraph separators.
bool isCharSpace(char16_t c);
// Blanks: space, tab and the Unicode space characters (no line ends).
bool isCharBlank(char16_t c);
// The simple lower-case (upper-case) form of c, or c itself when it has none in one code unit.
char16_t charLower(char16_t c);
char16_t charUpper(char16_t c);

} // namespace cvx::platform
