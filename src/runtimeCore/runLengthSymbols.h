// The run-length pre-pass of the binary compression: runs of equal bytes (at most 256 long)
// become the marker 0xA9, the run length minus one and the byte; the marker itself is written
// 0xA9 0 when single. The decoder is a small state machine fed one symbol at a time, so that
// symbols may arrive split across LZW strings.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cvx::runtime {

constexpr std::uint8_t runMarker = 0xA9;

std::vector<std::uint8_t> runLengthEncode(std::span<const std::uint8_t> data);

class RunLengthDecoder {
public:
  RunLengthDecoder(std::uint8_t* output, std::size_t capacity) : out_(output), capacity_(capacity) {}
  // Decodes one symbol; false when the output would overflow.
  bool put(std::uint8_t symbol);
  std::size_t size() const { return size_; }
  bool full() const { return size_ == capacity_; }

private:
  enum class State { plain, afterMarker, afterCount } state_ = State::plain;
  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  std::uint32_t count_ = 0;
};

} // namespace cvx::runtime
