// Source-text decoding: file bytes to the compiler's UTF-16 text in one pass over a buffer sized
// up front (no form takes more code units than the file has bytes), with CR LF folded and trailing
// NULs dropped on the way. UTF-8 is decoded and checked in the same pass; text that proves not to
// be well-formed UTF-8 is decoded again as Windows-1252.
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cstring>

namespace cvx::platform {

namespace {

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

// accelerate the ASCII case: copies the blocks of plain ASCII at `p` and advances both pointers
// past them.
void copyPlainAscii(const std::uint8_t*& p, const std::uint8_t* end, char16_t*& out) {
  while (end - p >= 16 && plainAsciiBlock(p)) {
    for (int k = 0; k < 16; ++k) out[k] = p[k];
    p += 16, out += 16;
  }
}

// Decodes the UTF-8 bytes [p, end) into `out`, folding CR LF; returns the end of what was written,
// or nullptr when the bytes are not well-formed UTF-8.
char16_t* decodeUtf8(const std::uint8_t* p, const std::uint8_t* end, char16_t* out) {
  while (p < end) {
    copyPlainAscii(p, end, out);
    if (p == end) break;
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
  return out;
}

// Decodes Windows-1252 bytes into `out`, folding CR LF.
char16_t* decodeAnsi(const std::uint8_t* p, const std::uint8_t* end, char16_t* out) {
  while (p < end) {
    copyPlainAscii(p, end, out);
    if (p == end) break;
    const std::uint8_t b = *p++;
    if (b == '\r' && p < end && *p == '\n') continue;
    *out++ = ansiToUtf16(b);
  }
  return out;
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

// Stand-in for the system's test whether bytes are UTF-16 text: most 16-bit units look like
// Latin text (high byte 0, low byte not 0) and none is a NUL.
bool looksLikeUtf16(const std::vector<std::uint8_t>& bytes) {
  std::size_t latin = 0;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t low = bytes[i];
    const std::uint8_t high = bytes[i + 1];
    if (low == 0 && high == 0) return false;
    if (high == 0) ++latin;
  }
  return units > 0 && latin * 2 >= units;
}

} // namespace

std::u16string decodeText(const std::vector<std::uint8_t>& bytes) {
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
  text.resize(static_cast<std::size_t>(end - data));
  char16_t* written = decodeUtf8(data + (utf8Mark ? 3 : 0), end, text.data());
  if (!written && utf8Mark) {
    // A UTF-8 mark makes the text UTF-8 whatever follows: malformed sequences become U+FFFD.
    text =
        utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 3), std::size_t(end - data - 3)));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) text[kept++] = text[i];
    text.resize(kept);
    return text;
  }
  if (!written) written = decodeAnsi(data, end, text.data());
  text.resize(static_cast<std::size_t>(written - text.data()));
  return text;
}

} // namespace cvx::platform
