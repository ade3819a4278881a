// Bounds-checked little-endian reads over a file held in memory. Every read states its offset and
// width; callers ask `has` before reading, so no read ever leaves the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cvx::rtool {

class ResBytes {
public:
  explicit ResBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> span() const { return bytes_; }
  bool has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint16_t u16(std::uint64_t offset) const {
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  std::uint32_t u32(std::uint64_t offset) const {
    return static_cast<std::uint32_t>(u16(offset)) | static_cast<std::uint32_t>(u16(offset + 2)) << 16;
  }

private:
  std::span<const std::uint8_t> bytes_;
};

} // namespace cvx::rtool
