// The compressing side: run-length symbols, LZW with a double-hashed dictionary of 18211 slots,
// and the item writer that holds literals back in code mode until switching to byte mode pays.
#include "binaryCompression.h"

#include "compressionBits.h"
#include "runLengthSymbols.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace cvx::runtime {
namespace {

using namespace compression;

constexpr std::int32_t hashSlots = 18211;
constexpr std::uint16_t emptySlot = 0xFFFF;
constexpr std::size_t dictionarySize = 16127; // codes 257 .. 16383

struct Dictionary {
  std::vector<std::uint16_t> slots = std::vector<std::uint16_t>(hashSlots, emptySlot);
  std::vector<std::uint16_t> prefix = std::vector<std::uint16_t>(dictionarySize);
  std::vector<std::uint8_t> suffix = std::vector<std::uint8_t>(dictionarySize);

  void clear() { std::fill(slots.begin(), slots.end(), emptySlot); }

  // Probes for (w, c); returns true with the code when found, else false with the empty slot.
  // With onlyEmpty the search skips matches and looks for a free slot.
  bool find(std::uint32_t w, std::uint8_t c, bool onlyEmpty, std::int32_t& slot, std::uint32_t& code) const {
    std::int32_t h = static_cast<std::int32_t>((std::uint32_t{c} << 6) ^ w);
    const std::int32_t d = h == 0 ? 1 : hashSlots - h;
    for (;;) {
      const std::uint16_t entry = slots[h];
      if (entry == emptySlot) {
        slot = h;
        return false;
      }
      if (!onlyEmpty && prefix[entry - firstCode] == w && suffix[entry - firstCode] == c) {
        code = entry;
        return true;
      }
      h -= d;
      if (h < 0) h += hashSlots;
    }
  }
};

// Writes items in byte mode or code mode; literals met in code mode are held back (with the
// width of their moment) until an escape to byte mode costs less than writing them as codes.
class ItemWriter {
public:
  explicit ItemWriter(BitWriter& bits) : bits_(bits) {}

  bool writeSymbol(std::uint8_t symbol, unsigned width) {
    if (symbol == escapeSymbol) return writeCode(escapedSymbolCode, width);
    if (byteMode_) return bits_.write(symbol, 8);
    held_[heldCount_++] = {symbol, width};
    heldWidths_ += width;
    if ((heldCount_ + 1) * 8 + held_[0].width <= heldWidths_) {
      if (!bits_.write(escapeSymbol, held_[0].width)) return false;
      byteMode_ = true;
      for (std::size_t i = 0; i < heldCount_; ++i)
        if (!bits_.write(held_[i].symbol, 8)) return false;
      dropHeld();
    }
    return true;
  }

  // A dictionary code, or 256 for the escape symbol.
  bool writeCode(std::uint32_t code, unsigned width) {
    if (byteMode_) {
      if (!bits_.write(escapeSymbol, 8)) return false;
      byteMode_ = false;
    }
    return flushHeld() && bits_.write(code, width);
  }

  bool flushHeld() {
    for (std::size_t i = 0; i < heldCount_; ++i)
      if (!bits_.write(held_[i].symbol, held_[i].width)) return false;
    dropHeld();
    return true;
  }

private:
  struct Held {
    std::uint8_t symbol;
    unsigned width;
  };
  void dropHeld() {
    heldCount_ = 0;
    heldWidths_ = 0;
  }

  BitWriter& bits_;
  bool byteMode_ = true;
  Held held_[17];
  std::size_t heldCount_ = 0;
  std::size_t heldWidths_ = 0;
};

// Runs the LZW coder over the symbols into `out` (at most `limit` bytes). Returns the widest
// code width used, or 0 when the stream did not fit.
unsigned encode(const std::vector<std::uint8_t>& symbols, std::uint8_t* out, std::size_t limit,
                std::size_t& written) {
  auto dictionary = std::make_unique<Dictionary>();
  BitWriter bits(out, limit);
  ItemWriter items(bits);
  unsigned width = minWidth, widest = minWidth;
  std::uint32_t nextCode = firstCode, largestCode = 511;
  std::size_t run = 0;

  auto writeItem = [&](std::uint32_t item) {
    return item < 256 ? items.writeSymbol(static_cast<std::uint8_t>(item), width)
                      : items.writeCode(item, width);
  };

  std::uint32_t w = symbols[0];
  for (std::size_t i = 1; i < symbols.size(); ++i) {
    const std::uint8_t c = symbols[i];
    ++run;
    std::int32_t slot;
    std::uint32_t code;
    const bool forced = run >= maxStringLength;
    if (dictionary->find(w, c, forced, slot, code)) {
      w = code;
      continue;
    }
    run = 0;
    dictionary->slots[slot] = static_cast<std::uint16_t>(nextCode);
    dictionary->prefix[nextCode - firstCode] = static_cast<std::uint16_t>(w);
    dictionary->suffix[nextCode - firstCode] = c;
    if (!writeItem(w)) return 0;
    w = c;
    if (++nextCode > largestCode) {
      if (width < maxWidth) {
        ++width;
        widest = std::max(widest, width);
        largestCode = (1u << width) - 1;
      } else {
        width = minWidth;
        nextCode = firstCode;
        largestCode = 511;
        dictionary->clear();
      }
    }
  }
  if (!writeItem(w) || !items.flushHeld() || !bits.finish()) return 0;
  written = bits.size();
  return widest;
}

void putLength32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> compressData(std::span<const std::uint8_t> data) {
  if (data.size() < minimumLength) return {data.begin(), data.end()};
  const std::size_t length = data.size();
  std::vector<std::uint8_t> result(length + headerSize);
  result[0] = 'X';
  putLength32(&result[2], static_cast<std::uint32_t>(length));

  const std::vector<std::uint8_t> symbols = runLengthEncode(data);
  std::size_t streamSize = 0;
  const unsigned widest = encode(symbols, result.data() + headerSize, length, streamSize);
  if (widest == 0) {
    result[1] = 0; // stored
    std::memcpy(result.data() + headerSize, data.data(), length);
    return result;
  }
  result[1] = static_cast<std::uint8_t>((widest - minWidth) * 2 + 1);
  const std::size_t realSize = headerSize + streamSize;
  if (realSize < minimumLength) {
    result.resize(minimumLength);
    std::fill(result.begin() + realSize, result.end(), 0);
    result[minimumLength - 1] = static_cast<std::uint8_t>(realSize);
  } else {
    if (realSize == minimumLength) result[1] |= 0x80;
    result.resize(realSize);
  }
  return result;
}

} // namespace cvx::runtime
