// Output helpers of cvxres: texts in the script's quoted form and numbers in hexadecimal, so
// that what `read` prints can be given back to `gen`.
#pragma once

#include "platform/textEncoding.h"

#include <cstdint>
#include <string>

namespace cvx::rtool {

inline std::string quotedText(const std::u16string& text) {
  std::string quoted = "\"";
  for (char c : platform::utf16ToUtf8(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    if (c == '\t') {
      quoted += "\\t";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

inline std::string hexNumber(std::uint32_t value) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return "0x" + text;
}

} // namespace cvx::rtool
