// The one checked reader of the linker's inputs: a whole file held in memory, read field by
// field little-endian (or big-endian where a format says so). Every offset and size is checked
// against the file before it is used; a read past the end stops the link with 2507 naming the
// current input, so no reader ever touches bytes outside the file.
#pragma once

#include "cvxlink/model/linkContext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::link {

// Reads the whole file; 2506 when it cannot be opened or is larger than the linker takes (512 MB;
// an endless input once it has given that much), 2507 when reading fails.
std::vector<std::uint8_t> readWholeFile(LinkContext& cx, const std::string& fileName);

class InputBytes {
public:
  InputBytes(LinkContext& cx, const std::uint8_t* data, std::size_t size)
      : cx_(cx), data_(data), size_(size) {}

  std::size_t size() const { return size_; }
  // Stops the link with 2507 unless [offset, offset + length) lies inside the file.
  void require(std::uint64_t offset, std::uint64_t length) const;
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  const std::uint8_t* at(std::uint64_t offset, std::uint64_t length) const {
    require(offset, length);
    return data_ + offset;
  }
  std::uint8_t u8(std::uint64_t offset) const { return *at(offset, 1); }
  std::uint16_t u16(std::uint64_t offset) const {
    const std::uint8_t* p = at(offset, 2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  std::uint32_t u32(std::uint64_t offset) const {
    const std::uint8_t* p = at(offset, 4);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  std::uint32_t u32BigEndian(std::uint64_t offset) const {
    const std::uint8_t* p = at(offset, 4);
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  }
  // The NUL-terminated text at the offset; `found` tells whether the NUL lies inside the file.
  std::string_view text(std::uint64_t offset, bool& found) const;
  std::string_view chars(std::uint64_t offset, std::uint64_t length) const {
    return std::string_view(reinterpret_cast<const char*>(at(offset, length)), length);
  }

private:
  LinkContext& cx_;
  const std::uint8_t* data_;
  std::size_t size_;
};

} // namespace cvx::link
