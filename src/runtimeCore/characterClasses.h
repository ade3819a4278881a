// Character classes and case mapping as the run time's string operations name them. The
// classes themselves come from the platform layer's one table, shared with the compiler;
// decimal digits here are the ASCII digits of the language's number syntax.
#pragma once

#include "platform/charClass.h"

namespace cvx::runtime {

inline bool isWhiteSpace(char16_t c) {
  return platform::isCharSpace(c);
}
inline bool isBlank(char16_t c) {
  return platform::isCharBlank(c);
}
inline bool isLetter(char16_t c) {
  return platform::isCharAlpha(c);
}
inline bool isDecimalDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
inline bool isLetterOrDigit(char16_t c) {
  return isLetter(c) || isDecimalDigit(c);
}
inline bool isLowerCase(char16_t c) {
  return platform::isCharLower(c);
}
inline bool isUpperCase(char16_t c) {
  return platform::isCharUpper(c);
}
inline char16_t toUpperCase(char16_t c) {
  return platform::charUpper(c);
}
inline char16_t toLowerCase(char16_t c) {
  return platform::charLower(c);
}

} // namespace cvx::runtime
