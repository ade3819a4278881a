// Locale-free letter case and white-space classification of UTF-16 text (see textCase.h).
// The mapping is a fixed table of ranges, so every host lower-cases a name the same way.

#include "platform/textCase.h"

#include "platform/charClass.h"

namespace cvx::platform {

// Changes the case of single UTF-16 units and builds the whole-text operations on that. Lowering a
// text, hashing it and comparing two texts share this one function, so texts that compare equal
// also hash equal. Upper-casing has its own ranges.
char16_t toLowerChar(char16_t c) {
  return charLower(c);
}

char16_t toUpperChar(char16_t c) {
  // accelerate the ASCII case
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // The exceptions sit inside the ranges but have no capital 0x20 below: 0xF7 is the division
  // sign, and 0x3C2 (final sigma) would land on an unassigned position.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c == 0xFF) return 0x178;
  // Capital and small letters alternate here, the small one odd, as 0x101 to 0x100; from 0x139 on
  // the parity flips, so 0x13A goes to 0x139.
  if (c >= 0x101 && c <= 0x137 && c % 2 == 1 && c != 0x131) return static_cast<char16_t>(c - 1);
  if (c >= 0x13A && c <= 0x148 && c % 2 == 0) return static_cast<char16_t>(c - 1);
  if (c >= 0x14B && c <= 0x177 && c % 2 == 1) return static_cast<char16_t>(c - 1);
  if (c >= 0x17A && c <= 0x17E && c % 2 == 0) return static_cast<char16_t>(c - 1);
  return c;
}

std::u16string toLowerCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) c = toLowerChar(c);
  return result;
}

std::u16string toUpperCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) c = toUpperChar(c);
  return result;
}

std::uint64_t caseFoldedHash(std::u16string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char16_t c : text) hash = (hash ^ toLowerChar(c)) * 1099511628211ull;
  return hash;
}

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Lowering maps unit to unit, so texts of different length cannot match, and b[i] stays in range
  // below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (toLowerChar(a[i]) != toLowerChar(b[i])) return false;
  return true;
}

bool isSpaceChar(char16_t c) {
  if (c == u' ' || (c >= 0x09 && c <= 0x0D)) return true;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u16string_view trimSpaces(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpaceChar(text[begin])) ++begin;
  while (end > begin && isSpaceChar(text[end - 1])) --end;
  // A view into the caller's text, empty when all of it is blank.
  return text.substr(begin, end - begin);
}

} // namespace cvx::platform
