// Little-endian stores and loads of 16- and 32-bit fields in byte buffers: every multi-byte field
// of the target (x86 code, COFF records) is little-endian, whatever the host is. On a
// little-endian host each is a single unaligned move.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cvx::cgen {

inline void storeLittle16(std::byte* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    auto narrow = static_cast<uint16_t>(value);
    std::memcpy(at, &narrow, 2);
  } else {
    at[0] = std::byte(value & 0xFF);
    at[1] = std::byte((value >> 8) & 0xFF);
  }
}

inline void storeLittle32(std::byte* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 4);
  } else {
    for (int i = 0; i < 4; ++i) at[i] = std::byte((value >> (8 * i)) & 0xFF);
  }
}

// The UTF-16 units of the text and a 0 unit, little-endian: 2 * (text.size() + 1) bytes.
inline void storeWideString(std::byte* at, std::u16string_view text) {
  if constexpr (std::endian::native == std::endian::little) {
    if (!text.empty()) std::memcpy(at, text.data(), 2 * text.size());
    at += 2 * text.size();
  } else {
    for (char16_t unit : text) {
      storeLittle16(at, unit);
      at += 2;
    }
  }
  storeLittle16(at, 0);
}

inline uint32_t loadLittle32(const std::byte* at) {
  uint32_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, at, 4);
  } else {
    for (int i = 3; i >= 0; --i) value = (value << 8) | std::to_integer<uint32_t>(at[i]);
  }
  return value;
}

} // namespace cvx::cgen
