// Byte images for browse-record tests, written out by hand: texts in UTF-16 with their 0, numbers
// little-endian, and record heads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace browseTestBytes {

using bytes = std::vector<std::uint8_t>;

inline bytes operator+(bytes left, const bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// A text inline: its UTF-16 code units and a 0.
inline bytes z(const std::u16string& text) {
  bytes out;
  for (char16_t unit : text)
    out.push_back(static_cast<std::uint8_t>(unit)), out.push_back(static_cast<std::uint8_t>(unit >> 8));
  out.push_back(0), out.push_back(0);
  return out;
}

inline bytes d(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

inline bytes w(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

inline bytes b(std::initializer_list<std::uint8_t> values) {
  return bytes(values);
}

} // namespace browseTestBytes
