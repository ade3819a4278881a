// The expanding side of the binary compression: header checks for the current and the earlier
// form, the item reader with its two modes, LZW decoding with the reset at the widest width, and
// run-length decoding into the output. All state lives in the call.
#include "binaryCompression.h"
#include "compressionBits.h"
#include "coreError.h"
#include "runLengthSymbols.h"

#include <cstring>

namespace cvx::runtime {
namespace {

using namespace compression;

[[noreturn]] void malformed() {
  raiseCoreError(ErrorCode::malformedCompressedBinary);
}
[[noreturn]] void unknownMethod() {
  raiseCoreError(ErrorCode::unknownCompressionMethod);
}
[[noreturn]] void corrupt() {
  raiseCoreError(ErrorCode::corruptCompressedStream);
}

// Reads items: symbols 0..255 (256 gives 0xBD) and codes, following the mode escapes.
class ItemReader {
public:
  ItemReader(const std::uint8_t* stream, std::size_t size) : bits_(stream, size) {}

  std::uint32_t read(unsigned width) {
    for (;;) {
      std::uint32_t value;
      if (!bits_.read(byteMode_ ? 8 : width, value)) corrupt();
      if (value == escapeSymbol) {
        byteMode_ = !byteMode_;
        continue;
      }
      return value == escapedSymbolCode ? escapeSymbol : value;
    }
  }

private:
  BitReader bits_;
  bool byteMode_ = true;
};

void decodeLzw(const std::uint8_t* stream, std::size_t streamSize, unsigned widest, std::uint8_t* out,
               std::size_t length) {
  if (widest < minWidth || widest > maxWidth) corrupt();
  const std::size_t tableSize = (std::size_t{1} << widest) - firstCode;
  std::vector<std::uint16_t> prefix(tableSize);
  std::vector<std::uint8_t> suffix(tableSize);
  std::uint8_t string[maxStringLength];
  ItemReader items(stream, streamSize);
  RunLengthDecoder output(out, length);

  auto emit = [&](const std::uint8_t* symbols, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (!output.put(symbols[i])) corrupt();
  };
  // Reads one item that must be a single symbol; it starts a new dictionary.
  auto readFirst = [&](unsigned width) {
    const std::uint32_t item = items.read(width);
    if (item >= 256) corrupt();
    const std::uint8_t symbol = static_cast<std::uint8_t>(item);
    emit(&symbol, 1);
    return item;
  };

  unsigned width = minWidth;
  std::uint32_t nextCode = firstCode, largestCode = 511;
  std::uint32_t previous = readFirst(width);
  std::size_t previousLength = 1;
  std::uint8_t previousFirst = static_cast<std::uint8_t>(previous);

  while (!output.full()) {
    const std::uint32_t code = items.read(width);
    // Unwind the code's string into the end of the buffer.
    std::size_t count = 0;
    std::uint32_t unwind = code;
    std::uint8_t last = 0;
    // Only the code being defined may follow the dictionary; a code beyond it is corrupt.
    if (code > nextCode) corrupt();
    const bool unknown = code == nextCode;
    if (unknown) {
      // The string being defined: the previous string and its own first symbol.
      if (previousLength + 1 > maxStringLength) corrupt();
      unwind = previous;
      last = previousFirst;
    }
    while (unwind >= firstCode) {
      if (count == maxStringLength) corrupt();
      string[maxStringLength - 1 - count++] = suffix[unwind - firstCode];
      unwind = prefix[unwind - firstCode];
    }
    if (count == maxStringLength) corrupt();
    string[maxStringLength - 1 - count++] = static_cast<std::uint8_t>(unwind);
    const std::uint8_t* begin = string + maxStringLength - count;
    if (unknown) {
      if (count == maxStringLength) corrupt();
      std::memmove(string + maxStringLength - count - 1, begin, count);
      string[maxStringLength - 1] = last;
      begin = string + maxStringLength - ++count;
    }
    emit(begin, count);
    const std::uint8_t first = begin[0];

    if (nextCode - firstCode < tableSize) {
      prefix[nextCode - firstCode] = static_cast<std::uint16_t>(previous);
      suffix[nextCode - firstCode] = first;
    }
    ++nextCode;
    previous = code;
    previousLength = count;
    previousFirst = first;
    if (nextCode == largestCode) {
      if (width < widest) {
        ++width;
        largestCode = (1u << width) - 1;
      } else if (!output.full()) {
        width = minWidth;
        nextCode = firstCode;
        largestCode = 511;
        previous = readFirst(width);
        previousLength = 1;
        previousFirst = static_cast<std::uint8_t>(previous);
      }
    }
  }
}

std::uint32_t getLength(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

std::vector<std::uint8_t> expandCurrentForm(std::span<const std::uint8_t> data) {
  const std::uint32_t length = getLength(&data[2], 4);
  if (length < minimumLength) corrupt();
  std::uint8_t method = data[1];
  if (method == 0) {
    if (data.size() - headerSize < length) corrupt();
    return {data.begin() + headerSize, data.begin() + headerSize + length};
  }
  std::size_t end = data.size();
  if (method & 0x80) {
    if (data.size() != minimumLength) corrupt();
    method &= 0x7F;
  } else if (data.size() == minimumLength) {
    end = data[minimumLength - 1];
    if (end < headerSize || end >= minimumLength) corrupt();
  }
  if ((method & 1) == 0) corrupt();
  // Every item of the stream takes at least 8 bits and stands for at most 200 symbols, and no
  // symbol gives more than 256 bytes: a larger length is a corrupt header, refused before the
  // output is allocated.
  if (length / (200 * 256) > end - headerSize + 1) corrupt();
  std::vector<std::uint8_t> result(length);
  decodeLzw(data.data() + headerSize, end - headerSize, (method >> 1) + minWidth, result.data(), length);
  return result;
}

std::vector<std::uint8_t> expandEarlierForm(std::span<const std::uint8_t> data) {
  constexpr std::size_t earlierHeader = 4;
  if (data.size() > 0xFFF0) malformed();
  const std::uint8_t method = data[1];
  std::size_t end = data.size();
  if (end == minimumLength && (method & 0x80) == 0) {
    const std::size_t padding = data[minimumLength - 1];
    if (padding > end) malformed();
    end -= padding;
  }
  if (end < earlierHeader) malformed();
  const std::uint32_t length = getLength(&data[2], 2);
  std::vector<std::uint8_t> result(length);
  const std::uint8_t* stream = data.data() + earlierHeader;
  const std::size_t streamSize = end - earlierHeader;
  switch (method & 7) {
  case 0:
    if (streamSize < length) corrupt();
    if (length != 0) std::memcpy(result.data(), stream, length); // no data pointer for length 0
    return result;
  case 1: {
    RunLengthDecoder output(result.data(), length);
    for (std::size_t i = 0; i < streamSize; ++i)
      if (!output.put(stream[i])) corrupt();
    if (!output.full()) corrupt();
    return result;
  }
  case 2: {
    const unsigned widest = ((method >> 4) & 7) + minWidth;
    if (widest > maxWidth) unknownMethod();
    if (length != 0) decodeLzw(stream, streamSize, widest, result.data(), length);
    return result;
  }
  default:
    unknownMethod();
  }
}

} // namespace

std::vector<std::uint8_t> expandData(std::span<const std::uint8_t> compressed) {
  if (compressed.size() < minimumLength) return {compressed.begin(), compressed.end()};
  if (compressed[0] == 'X') return expandCurrentForm(compressed);
  if (compressed[0] == 0) return expandEarlierForm(compressed);
  malformed();
}

} // namespace cvx::runtime
