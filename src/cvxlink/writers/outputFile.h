// A binary output built in memory and written to its file in one piece when complete: the
// writers append, pad and patch fields in place; commit creates the file (2505 when it cannot),
// notes it as created by this link (a failed link deletes it) and checks every write (2507).
#pragma once

#include "cvxlink/model/linkContext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::link {

class OutputFile {
public:
  std::uint32_t position() const { return static_cast<std::uint32_t>(bytes_.size()); }
  void put8(std::uint8_t v) { bytes_.push_back(v); }
  void put16(std::uint16_t v) {
    put8(static_cast<std::uint8_t>(v));
    put8(static_cast<std::uint8_t>(v >> 8));
  }
  void put32(std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v));
    put16(static_cast<std::uint16_t>(v >> 16));
  }
  void putBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void putText(std::string_view text) { putBytes(text.data(), text.size()); }
  void putZeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Zero bytes up to the next multiple of `alignment`.
  void padTo(std::uint32_t alignment) {
    std::uint32_t rest = position() % alignment;
    if (rest) putZeros(alignment - rest);
  }
  void patch32(std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void patch16(std::uint32_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  // Writes the bytes to the file; every failure is fatal.
  void commit(LinkContext& cx, const std::string& fileName);

private:
  std::vector<std::uint8_t> bytes_;
};

} // namespace cvx::link
