// Character classes of UTF-16 code units, the same on every machine and in every locale: the
// single place where the tools decide what is a lower- or upper-case letter, a letter, a
// letter-or-digit, and how a character is lower-cased. Surrogate halves belong to no class.
#pragma once

namespace cvx::platform {

bool isCharLower(char16_t c);
bool isCharUpper(char16_t c);
bool isCharAlpha(char16_t c);
// A letter or a decimal digit.
bool isCharAlphaNumeric(char16_t c);
// The simple lower-case form of c, or c itself when it has none in one code unit.
char16_t charLower(char16_t c);

} // namespace cvx::platform
