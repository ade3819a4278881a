/*
 * All writing ends in writeByte, which overwrites inside the stream and appends at its end; a
 * patch goes back with setPosition, writes, then returns to the end.
 */
#include "cvxc/browse/recordByteSink.h"

#include <stdexcept>

namespace cvxc::browse {

void recordByteSink::setPosition(std::uint64_t position) {
  // The end itself is allowed; going past it would leave a gap that writeByte cannot fill.
  if (position > bytes_.size())
    throw std::out_of_range("recordByteSink: position past the end of the stream");
  position_ = position;
}

void recordByteSink::writeByte(std::uint8_t value) {
  if (position_ == bytes_.size())
    bytes_.push_back(value);
  else
    bytes_[position_] = value;
  ++position_;
}

void recordByteSink::writeWord(std::uint16_t value) {
  writeByte(static_cast<std::uint8_t>(value & 0xFFu));
  writeByte(static_cast<std::uint8_t>(value >> 8));
}

// 0x12345678 goes out as 78 56 34 12.
void recordByteSink::writeDword(std::uint32_t value) {
  writeWord(static_cast<std::uint16_t>(value & 0xFFFFu));
  writeWord(static_cast<std::uint16_t>(value >> 16));
}

void recordByteSink::writeTextZ(const std::u16string& text) {
  for (char16_t unit : text) writeWord(static_cast<std::uint16_t>(unit));
  writeWord(0);
}

void recordByteSink::writeBytes(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t byte : bytes) writeByte(byte);
}

} // namespace cvxc::browse
