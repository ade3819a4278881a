// Little-endian writes that append to a byte vector: the one way every resource writer lays out
// its 16- and 32-bit fields.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cvx::resformat {

inline void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}

// A UTF-16 text and its terminator.
inline void putTerminatedText(std::vector<std::uint8_t>& out, std::u16string_view text) {
  for (char16_t unit : text) putU16(out, unit);
  putU16(out, 0);
}

inline void padTo4(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

} // namespace cvx::resformat
