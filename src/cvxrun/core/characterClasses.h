// Character classes and case mapping of UTF-16 code units as the run time's string operations
// use them: white space, blanks, letters, digits and simple one-to-one case mapping. Covers
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic case pairs and the common letter blocks.
#pragma once

namespace cvx::runtime {

bool isWhiteSpace(char16_t c); // space, tab, line ends, form feed and the Unicode spaces
bool isBlank(char16_t c);      // space, tab and the Unicode spaces (no line ends)
bool isLetter(char16_t c);
bool isDecimalDigit(char16_t c);
bool isLetterOrDigit(char16_t c);
bool isLowerCase(char16_t c);
bool isUpperCase(char16_t c);
char16_t toUpperCase(char16_t c);
char16_t toLowerCase(char16_t c);

} // namespace cvx::runtime
