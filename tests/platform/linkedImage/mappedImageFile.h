// Test support: a PE image file mapped as the loader maps it (headers, then each section's raw
// data at its relative address), for tests that ask the resource calls about a linked image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace cvx::test {

inline std::vector<std::uint8_t> readFileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Empty when the file is too short to be an image.
inline std::vector<std::uint8_t> mapImageFile(const std::vector<std::uint8_t>& file) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(file.at(at) | file.at(at + 1) << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (file.size() < 0x40) return {};
  std::size_t pe = u32(0x3C), optional = pe + 24;
  std::vector<std::uint8_t> image(u32(optional + 56), 0);
  std::copy_n(file.begin(), std::min<std::size_t>(u32(optional + 60), image.size()), image.begin());
  std::size_t sections = optional + u16(pe + 20);
  for (std::size_t i = 0; i < u16(pe + 6); ++i) {
    std::size_t header = sections + 40 * i;
    std::uint32_t address = u32(header + 12), raw = u32(header + 20);
    std::uint32_t size = std::min(u32(header + 16), u32(header + 8));
    std::copy_n(file.begin() + raw, size, image.begin() + address);
  }
  return image;
}

} // namespace cvx::test
