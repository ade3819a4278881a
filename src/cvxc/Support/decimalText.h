// Decimal texts of integers in UTF-16, for messages, generated names, listings and dumps: the
// digits std::to_chars writes, after a minus sign for a negative value. A value is written in its
// own type: a caller that means a wider or an unsigned reading converts it first.
#pragma once

#include <charconv>
#include <concepts>
#include <string>

namespace cvx::compiler {

template <std::integral Integer> void appendDecimal(std::u16string& out, Integer value) {
  char digits[24];
  const char* begin = digits;
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(begin, end);
}

template <std::integral Integer> std::u16string decimalText(Integer value) {
  std::u16string text;
  appendDecimal(text, value);
  return text;
}

} // namespace cvx::compiler
