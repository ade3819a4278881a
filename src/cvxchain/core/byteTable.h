// Blocks held in memory as byte images: the growable tables (20-byte head {bytes, capacity, count,
// growth, entrySize} and entries) and little-endian access to words inside any image.
#pragma once

#include <cstdint>
#include <vector>

namespace cvx::chain {

using byteImage = std::vector<std::uint8_t>;

inline std::uint32_t wordAt(const byteImage& b, std::size_t offset) {
  const std::uint8_t* p = b.data() + offset;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void setWordAt(byteImage& b, std::size_t offset, std::uint32_t v) {
  std::uint8_t* p = b.data() + offset;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t wordOf(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void putWord(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A growable table: entries of `entrySize` bytes after the 20-byte head.
namespace table {
byteImage make(std::uint32_t capacity, std::uint32_t count, std::uint32_t growth, std::uint32_t entrySize);
inline std::uint32_t capacity(const byteImage& t) {
  return wordAt(t, 4);
}
inline std::uint32_t count(const byteImage& t) {
  return wordAt(t, 8);
}
inline std::uint32_t entrySize(const byteImage& t) {
  return wordAt(t, 16);
}
inline std::size_t entryOffset(const byteImage& t, std::uint32_t index) {
  return 20 + std::size_t(index) * entrySize(t);
}
// Appends a zeroed entry, growing the block by `growth` entries when full; returns its index.
std::uint32_t append(byteImage& t);
// Whether an image read from a file is a well-formed table with the expected entry size.
bool wellFormed(const byteImage& t, std::uint32_t expectedEntrySize);
} // namespace table

} // namespace cvx::chain
