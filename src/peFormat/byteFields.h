// Little-endian 16- and 32-bit fields at a byte address, whatever the host's order: the one way
// the format's records are read and written; and the bounds check of a range of bytes.
#pragma once

#include <cstdint>
#include <span>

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

// Whether length bytes from at lie within bytes; 64-bit so that at + length cannot wrap.
inline bool holds(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t length) {
  return at <= bytes.size() && length <= bytes.size() - at;
}

} // namespace cvx::peformat
