// Run-length symbols of the binary compression.
#include "runLengthSymbols.h"

#include <cstring>

namespace cvx::runtime {

// Turns bytes into run-length symbols and back. The encoder takes the data run by run, while the
// decoder keeps its place in state_ between calls, so a coded run writes nothing until its third
// symbol arrives. Both sides store the length minus one, which leaves a count of 0 free to mean a
// single literal marker.
std::vector<std::uint8_t> runLengthEncode(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> symbols;
  symbols.reserve(data.size() + data.size() / 8 + 4);
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t b = data[i];
    std::size_t k = 1;
    while (k < 256 && i + k < data.size() && data[i + k] == b) ++k;
    if (b == runMarker) {
      if (k == 1) {
        symbols.insert(symbols.end(), {runMarker, 0});
      } else {
        symbols.insert(symbols.end(), {runMarker, static_cast<std::uint8_t>(k - 1), runMarker});
      }
    } else if (k <= 2) {
      // A coded run takes three symbols, so one or two equal bytes stay plain; five bytes 0x41
      // become A9 04 41.
      symbols.insert(symbols.end(), k, b);
    } else {
      symbols.insert(symbols.end(), {runMarker, static_cast<std::uint8_t>(k - 1), b});
    }
    i += k;
  }
  return symbols;
}

bool RunLengthDecoder::put(std::uint8_t symbol) {
  switch (state_) {
  case State::plain:
    if (symbol == runMarker) {
      state_ = State::afterMarker;
      return true;
    }
    if (size_ == capacity_) return false;
    out_[size_++] = symbol;
    return true;
  case State::afterMarker:
    if (symbol == 0) {
      state_ = State::plain;
      if (size_ == capacity_) return false;
      out_[size_++] = runMarker;
      return true;
    }
    count_ = symbol + 1u;
    state_ = State::afterCount;
    return true;
  case State::afterCount:
    state_ = State::plain;
    // Subtracting cannot wrap, because size_ never exceeds capacity_. A run that does not fit is
    // refused whole, with nothing written.
    if (capacity_ - size_ < count_) return false;
    std::memset(out_ + size_, symbol, count_);
    size_ += count_;
    return true;
  }
  return false;
}

} // namespace cvx::runtime
