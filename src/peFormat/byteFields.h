// Little-endian 16- and 32-bit fields at a byte address, whatever the host's order: the one way
// the format's records are read and written.
#pragma once

#include <cstdint>

namespace cvx::peformat {

inline std::uint16_t loadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
inline std::uint32_t loadU32(const std::uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
inline void storeU16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void storeU32(std::uint8_t* at, std::uint32_t value) {
  storeU16(at, value & 0xFFFF);
  storeU16(at + 2, value >> 16);
}

} // namespace cvx::peformat
