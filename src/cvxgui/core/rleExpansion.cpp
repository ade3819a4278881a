// RLE8 and RLE4 expansion.
#include "rleExpansion.h"

namespace cvx::gui {

namespace {

// Writes pixels of 8 or 4 bits at a pixel position inside the block.
class pixelSink {
public:
  pixelSink(std::vector<std::uint8_t>& block, std::size_t rowBytes, bool nibbles)
      : block_(block), rowPixels_(nibbles ? rowBytes * 2 : rowBytes), nibbles_(nibbles) {}

  std::size_t end() const { return nibbles_ ? block_.size() * 2 : block_.size(); }
  // x_ may run past the row width without changing row_. With 8-pixel rows, x_ = 10 in row 0
  // writes pixel 10, yet the next newLine goes to pixel 8.
  std::size_t position() const { return row_ * rowPixels_ + x_; }
  // Whether n more pixels fit from the current position.
  bool fits(std::size_t n) const { return position() <= end() && n <= end() - position(); }
  // Does no bounds check, so fits must have succeeded first. With nibbles, even positions fill the
  // high half of a byte and odd ones the low half, keeping the other half.
  void put(std::uint8_t value) {
    const std::size_t at = position();
    if (!nibbles_)
      block_[at] = value;
    else if (at % 2 == 0)
      block_[at / 2] = static_cast<std::uint8_t>((block_[at / 2] & 0x0F) | value << 4);
    else
      block_[at / 2] = static_cast<std::uint8_t>((block_[at / 2] & 0xF0) | (value & 0x0F));
    ++x_;
  }
  // Standing exactly at the end is allowed, so a line end after the last row is accepted; a later
  // run then fails in fits.
  bool newLine() {
    x_ = 0;
    ++row_;
    return position() <= end();
  }
  bool move(std::size_t dx, std::size_t dy) {
    x_ += dx;
    row_ += dy;
    return position() <= end();
  }

private:
  std::vector<std::uint8_t>& block_;
  std::size_t rowPixels_;
  bool nibbles_;
  std::size_t row_ = 0, x_ = 0;
};

} // namespace

std::vector<std::uint8_t> expandRle(byteView codes, std::uint32_t compression, std::size_t rowBytes,
                                    std::size_t height) {
  std::vector<std::uint8_t> block(rowBytes * height, 0);
  const bool nibbles = compression == 2;
  pixelSink sink(block, rowBytes, nibbles);
  std::size_t at = 0;
  while (at + 2 <= codes.size()) {
    const std::uint8_t count = codes[at], value = codes[at + 1];
    at += 2;
    if (count > 0) {
      // A run that does not fit is dropped whole, not clipped.
      if (!sink.fits(count)) break;
      for (std::uint8_t i = 0; i < count; ++i)
        sink.put(nibbles ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
      continue;
    }
    if (value == 0) {
      if (!sink.newLine()) break;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (at + 2 > codes.size() || !sink.move(codes[at], codes[at + 1])) break;
      at += 2;
    } else {
      const std::size_t literalBytes = nibbles ? (value + 1) / 2 : value;
      // Only the unpadded bytes must be present, so a final literal may lack its padding byte.
      if (at + literalBytes > codes.size() || !sink.fits(value)) break;
      for (std::size_t i = 0; i < value; ++i)
        sink.put(nibbles ? (i % 2 == 0 ? codes[at + i / 2] >> 4 : codes[at + i / 2] & 0xF) : codes[at + i]);
      // Skips to an even length: 5 RLE4 pixels take 3 bytes and advance by 4.
      at += (literalBytes + 1) & ~std::size_t{1};
    }
  }
  return block;
}

} // namespace cvx::gui
