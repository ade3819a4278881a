// Appending bytes to the buffered output stream.
#include "outputStream.h"

#include <cstring>

namespace cvx::runtime {

void OutputStream::takeNextBuffer() {
  provider_->nextBuffer(&start_, &size_);
  position_ = 0;
}

void OutputStream::writeBytes(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  // Accelerate the short writes (single characters): byte by byte.
  if (count < 8) {
    for (std::size_t i = 0; i < count; ++i) {
      if (position_ >= size_) {
        takeNextBuffer();
        if (size_ == 0) return; // the provider has no more room
      }
      start_[position_++] = p[i];
    }
    return;
  }
  if (position_ >= size_) takeNextBuffer();
  while (size_ != 0 && size_ - position_ < count) {
    const std::uint32_t room = size_ - position_;
    std::memcpy(start_ + position_, p, room);
    p += room;
    count -= room;
    takeNextBuffer();
  }
  // A provider that answered with size 0 has no more room: the rest is dropped rather than
  // written past the end of a buffer.
  if (size_ - position_ < count) return;
  std::memcpy(start_ + position_, p, count);
  position_ += static_cast<std::uint32_t>(count);
}

void OutputStream::writeAscii(std::string_view text) {
  char16_t buffer[64];
  while (!text.empty()) {
    const std::size_t n = text.size() < 64 ? text.size() : 64;
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    writeBytes(buffer, n * sizeof(char16_t));
    text.remove_prefix(n);
  }
}

} // namespace cvx::runtime
