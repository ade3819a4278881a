// Texts of byte blocks for the probe's log lines (see byteTexts.h).
#include "byteTexts.h"

#include <cstdio>

namespace cvx::gui::probe {

// Turns raw bytes into printable text for log lines, through a hexadecimal form and an escaped
// form, building a new string each time.
std::string hexBytes(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  // Room for a space, two digits and the closing NUL; only the first byte goes without the space.
  char digits[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

std::string visibleText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == '\r')
      text += "\\r";
    else if (b == '\n')
      text += "\\n";
    else if (b == 0)
      text += "\\0";
    else
      text.push_back(static_cast<char>(b));
  }
  return text;
}

} // namespace cvx::gui::probe
