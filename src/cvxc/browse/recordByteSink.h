// A growable in-memory byte stream with a position that can be set back, so that a record
// stream can patch lengths it wrote earlier. Every number goes out little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvxc::browse {

class recordByteSink {
public:
  std::uint64_t position() const { return position_; }
  void setPosition(std::uint64_t position);

  void writeByte(std::uint8_t value);
  void writeWord(std::uint16_t value);
  void writeDword(std::uint32_t value);
  // UTF-16 code units followed by one code unit 0.
  void writeTextZ(const std::u16string& text);
  void writeBytes(const std::vector<std::uint8_t>& bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

} // namespace cvxc::browse
