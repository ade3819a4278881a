// A buffer provider that collects written text in chunks of 1000 bytes (the first one inside
// the target itself) and finally joins them into one string. The run time's string-returning
// writers put one on the stack with an OutputStream over it.
#pragma once

#include "outputStream.h"

#include <memory>
#include <string>
#include <vector>

namespace cvx::runtime {

class FastStringTarget final : public BufferProvider {
public:
  static constexpr std::uint32_t chunkBytes = 1000;

  void CVX_THISCALL nextBuffer(std::uint8_t** start, std::uint32_t* size) override;
  void CVX_THISCALL nextBufferAgain(std::uint8_t** start, std::uint32_t* size) override {
    nextBuffer(start, size);
  }
  // The text written through `stream`, which must write into this target. Every chunk before
  // the last is full; the last holds the stream's position. Counting by bytes written rather
  // than up to a NUL unit keeps text that contains the character 0 whole.
  std::u16string text(const OutputStream& stream) const;
  // Number of chunks allocated besides the inline one.
  std::size_t extraChunks() const { return extra_.size(); }

private:
  alignas(char16_t) std::uint8_t inline_[chunkBytes] = {};
  std::vector<std::unique_ptr<std::uint8_t[]>> extra_;
  bool started_ = false;
};

} // namespace cvx::runtime
