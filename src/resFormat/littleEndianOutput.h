// Little-endian writes that append to a byte vector: the one way every resource writer lays out
// its 16- and 32-bit fields.
#pragma once

#include <cstdint>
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

inline void padTo4(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

} // namespace cvx::resformat
