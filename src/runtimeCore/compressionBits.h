// Private to the binary compression: the constants of the LZW code stream and its bit packer
// and bit reader (least significant bit first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::runtime::compression {

constexpr std::size_t headerSize = 6;
constexpr std::size_t minimumLength = 24;
constexpr std::uint8_t escapeSymbol = 0xBD; // toggles byte and code mode; as a symbol in code mode: 256
constexpr std::uint32_t escapedSymbolCode = 256;
constexpr std::uint32_t firstCode = 257;
constexpr unsigned minWidth = 9;
constexpr unsigned maxWidth = 14;
constexpr std::size_t maxStringLength = 200;

// Packs items into bytes; fails (returns false) when a byte would pass the limit.
class BitWriter {
public:
  BitWriter(std::uint8_t* out, std::size_t limit) : out_(out), limit_(limit) {}
  bool write(std::uint32_t value, unsigned width) {
    pending_ |= static_cast<std::uint64_t>(value) << pendingBits_;
    pendingBits_ += width;
    while (pendingBits_ >= 8) {
      if (size_ == limit_) return false;
      out_[size_++] = static_cast<std::uint8_t>(pending_);
      pending_ >>= 8;
      pendingBits_ -= 8;
    }
    return true;
  }
  bool finish() { return pendingBits_ == 0 || write(0, 8 - pendingBits_); }
  std::size_t size() const { return size_; }

private:
  std::uint8_t* out_;
  std::size_t limit_;
  std::size_t size_ = 0;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
};

// Reads items; false at the end of the stream.
class BitReader {
public:
  BitReader(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {}
  bool read(unsigned width, std::uint32_t& value) {
    while (pendingBits_ < width) {
      if (next_ == size_) return false;
      pending_ |= static_cast<std::uint64_t>(in_[next_++]) << pendingBits_;
      pendingBits_ += 8;
    }
    value = static_cast<std::uint32_t>(pending_ & ((1u << width) - 1));
    pending_ >>= width;
    pendingBits_ -= width;
    return true;
  }

private:
  const std::uint8_t* in_;
  std::size_t size_;
  std::size_t next_ = 0;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
};

} // namespace cvx::runtime::compression
