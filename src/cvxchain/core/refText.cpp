// The text form of refs: "~" followed by upper-case hexadecimal digits without leading zeros.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"

namespace cvx::chain {

// Builds the text from the lowest four bits upwards, putting each digit in front; the do loop runs
// once even for 0, which gives ~0.
std::u16string refToText(std::uint32_t r) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text;
  do {
    text.insert(text.begin(), digits[r & 15]);
    r >>= 4;
  } while (r != 0);
  return u"~" + text;
}

std::optional<std::uint32_t> textToRef(const std::u16string& text) {
  if (text.empty() || text[0] != u'~') return std::nullopt;
  std::uint32_t value = 0;
  std::size_t i = 1;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    std::uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    // Tested before multiplying, so value stays within 0x7FFFFFFF: ~80000000 raises at its eighth
    // digit.
    if (value > (0x7FFFFFFFu - d) / 16) raise(invalidRefVal);
    value = value * 16 + d;
  }
  // An early break leaves i short of the end, so ~1G gives nullopt.
  if (i != text.size() || value >= 0x3FFFFFF) return std::nullopt;
  return value;
}

} // namespace cvx::chain
