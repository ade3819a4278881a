// Source-text decoding: file bytes to the compiler's UTF-16 text in one pass into a text whose
// memory is reserved up front (no form takes more code units than the file has bytes) and written
// once, with CR LF folded and trailing NULs dropped on the way. UTF-8 is decoded and checked in the same
// pass; text that proves not to be well-formed UTF-8 is decoded again as Windows-1252.
#include "platform/committedPages.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <bit>
#include <cstring>

namespace cvx::platform {

namespace {

// Texts of at least this many units are offered large pages before they are written (see
// offerLargePages); smaller ones take the few page faults.
constexpr std::size_t largeText = 32768;

constexpr std::uint64_t highBits = 0x8080808080808080ull;
constexpr std::uint64_t lowBits = 0x0101010101010101ull;

// Whether one of the eight bytes of `word` equals `byte`.
bool hasByte(std::uint64_t word, std::uint8_t byte) {
  const std::uint64_t v = word ^ (lowBits * byte);
  return ((v - lowBits) & ~v & highBits) != 0;
}

// Whether the 16 bytes at `p` are plain ASCII without a carriage return: they are copied as they
// stand.
bool plainAsciiBlock(const std::uint8_t* p) {
  std::uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & highBits) == 0 && !hasByte(a, '\r') && !hasByte(b, '\r');
}

// accelerate the ASCII case: copies the blocks of plain ASCII at `p` that begin before `stop` and
// advances both pointers past them.
void copyPlainAscii(const std::uint8_t*& p, const std::uint8_t* stop, char16_t*& out) {
  while (stop - p >= 16 && plainAsciiBlock(p)) {
    // Widened between arrays of its own: the compiler makes a few vector instructions of it,
    // which it cannot do in place (the text could overlap the bytes as far as it knows).
    std::uint8_t narrow[16];
    std::memcpy(narrow, p, sizeof narrow);
    char16_t wide[16];
    for (int k = 0; k < 16; ++k) wide[k] = narrow[k];
    std::memcpy(out, wide, sizeof wide);
    p += 16, out += 16;
  }
}

// One decoding step: decodes the characters of [p, end) that begin before `stop` into `out` and
// returns where it stopped reading (a character that begins before `stop` may end after it), or
// nullptr when the text proves not to be in the step's form. No step writes more code units than
// it reads bytes.
using decodingStep = const std::uint8_t* (*)(const std::uint8_t* p, const std::uint8_t* stop,
                                             const std::uint8_t* end, char16_t*& out);

// UTF-8, checked as it is decoded, with CR LF folded.
const std::uint8_t* decodeUtf8(const std::uint8_t* p, const std::uint8_t* stop, const std::uint8_t* end,
                               char16_t*& out) {
  while (p < stop) {
    copyPlainAscii(p, stop, out);
    if (p == stop) break;
    if (*p < 0x80) {
      if (!(*p == '\r' && p + 1 < end && p[1] == '\n')) *out++ = *p;
      ++p;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length =
        wellFormedUtf8Sequence(std::string_view(reinterpret_cast<const char*>(p), std::size_t(end - p)), cp);
    if (length == 0) return nullptr;
    p += length;
    if (cp < 0x10000) {
      *out++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  return p;
}

// Windows-1252, with CR LF folded.
const std::uint8_t* decodeAnsi(const std::uint8_t* p, const std::uint8_t* stop, const std::uint8_t* end,
                               char16_t*& out) {
  while (p < stop) {
    copyPlainAscii(p, stop, out);
    if (p == stop) break;
    const std::uint8_t b = *p++;
    if (b == '\r' && p < end && *p == '\n') continue;
    *out++ = ansiToUtf16(b);
  }
  return p;
}

// Runs the step over [p, end) through a small buffer that stays in the cache and appends each
// piece to `text`: the text's memory is written once, not cleared first. False when the step
// refuses the text (what was appended then is of no use).
bool decodeInPieces(const std::uint8_t* p, const std::uint8_t* end, decodingStep step, std::u16string& text) {
  constexpr std::size_t pieceBytes = 16384;
  char16_t piece[pieceBytes + 4]; // a character that begins in the piece has at most 4 bytes
  text.reserve(static_cast<std::size_t>(end - p));
  if (text.capacity() >= largeText) offerLargePages(text.data(), text.capacity() * sizeof(char16_t));
  while (p < end) {
    const std::uint8_t* stop = std::size_t(end - p) > pieceBytes ? p + pieceBytes : end;
    char16_t* out = piece;
    p = step(p, stop, end, out);
    if (!p) return false;
    text.append(piece, static_cast<std::size_t>(out - piece));
  }
  return true;
}

// Decodes UTF-16 in the given byte order from `units` whole units at `p` into `out`, folding CR LF.
char16_t* decodeUtf16(const std::uint8_t* p, std::size_t units, bool bigEndian, char16_t* out) {
  const int high = bigEndian ? 0 : 1;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>((p[2 * i + high] << 8) | p[2 * i + 1 - high]);
    if (c == u'\r' && i + 1 < units && p[2 * i + 2 + high] == 0 && p[2 * i + 3 - high] == '\n') continue;
    *out++ = c;
  }
  return out;
}

// 0x80 in each byte of `word` that is zero, and 0 in every other byte.
std::uint64_t zeroBytes(std::uint64_t word) {
  constexpr std::uint64_t lowSeven = 0x7F7F7F7F7F7F7F7Full;
  return ~(((word & lowSeven) + lowSeven) | word | lowSeven);
}

// Stand-in for the system's test whether bytes are UTF-16 text: most 16-bit units look like
// Latin text (high byte 0, low byte not 0) and none is a NUL. Four units are read a word at a
// time, and the test gives up as soon as the units left could no longer make up half: a text of
// 8-bit characters is refused after reading half of it.
bool looksLikeUtf16(std::span<const std::uint8_t> bytes) {
  static_assert(std::endian::native == std::endian::little, "a unit's low byte comes first in a word");
  constexpr std::uint64_t lowByteBits = 0x0080008000800080ull;
  constexpr std::uint64_t highByteBits = 0x8000800080008000ull;
  const std::size_t units = bytes.size() / 2;
  const std::size_t needed = units - units / 2; // latin * 2 >= units
  const std::uint8_t* p = bytes.data();
  std::size_t latin = 0;
  std::size_t i = 0;
  for (; i + 4 <= units; i += 4) {
    if (latin + (units - i) < needed) return false;
    std::uint64_t word;
    std::memcpy(&word, p + 2 * i, sizeof word);
    const std::uint64_t zero = zeroBytes(word);
    if ((zero & (zero >> 8) & lowByteBits) != 0) return false;
    // The zero high bytes' marks, moved to the bottom of each unit, are summed into the top unit
    // (std::popcount is a library call on the base instruction set).
    latin += static_cast<std::size_t>((((zero & highByteBits) >> 15) * 0x0001000100010001ull) >> 48);
  }
  for (; i < units; ++i) {
    const std::uint8_t low = p[2 * i];
    const std::uint8_t high = p[2 * i + 1];
    if (low == 0 && high == 0) return false;
    if (high == 0) ++latin;
  }
  return units > 0 && latin * 2 >= units;
}

} // namespace

std::u16string decodeText(std::span<const std::uint8_t> bytes) {
  const bool even = bytes.size() >= 2 && bytes.size() % 2 == 0;
  const bool littleEndianMark = even && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool bigEndianMark = even && bytes[0] == 0xFE && bytes[1] == 0xFF;
  const std::uint8_t* data = bytes.data();
  std::u16string text;
  if (bigEndianMark || (even && (littleEndianMark || looksLikeUtf16(bytes)))) {
    const std::size_t first = bigEndianMark || littleEndianMark ? 2 : 0;
    std::size_t units = (bytes.size() - first) / 2;
    // NUL units at the very end are dropped.
    while (units > 0 && data[first + 2 * units - 2] == 0 && data[first + 2 * units - 1] == 0) --units;
    text.resize(units);
    text.resize(
        static_cast<std::size_t>(decodeUtf16(data + first, units, bigEndianMark, text.data()) - text.data()));
    return text;
  }
  // In UTF-8 and Windows-1252 a NUL character is one zero byte and every other character has no
  // zero byte: trailing NULs are trailing zero bytes.
  const std::uint8_t* end = data + bytes.size();
  while (end > data && end[-1] == 0) --end;
  const bool utf8Mark = end - data >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  if (decodeInPieces(data + (utf8Mark ? 3 : 0), end, decodeUtf8, text)) return text;
  if (utf8Mark) {
    // A UTF-8 mark makes the text UTF-8 whatever follows: malformed sequences become U+FFFD.
    text =
        utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 3), std::size_t(end - data - 3)));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) text[kept++] = text[i];
    text.resize(kept);
    return text;
  }
  text.clear();
  decodeInPieces(data, end, decodeAnsi, text);
  return text;
}

} // namespace cvx::platform
