// UTF-8, UTF-16 and Windows-1252 conversions. Surrogate pairs are combined; lone surrogates and
// malformed UTF-8 become U+FFFD.
#include "platform/textEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace cvx::platform {

namespace {

// Converts between UTF-16 and three byte forms: UTF-8, host names that may hold malformed bytes,
// and Windows-1252. The UTF-8 paths go through whole code points, which appendCodePoint and
// appendUtf8 write out, while the ANSI paths map unit by unit through one table used in both
// directions. Two UTF-8 decoders exist because they treat errors differently: utf8ToUtf16 replaces
// a bad sequence, wellFormedUtf8Sequence reports it and leaves the choice to its caller.
constexpr char16_t replacement = 0xFFFD;

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Taking off 0x10000 leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, which gives
    // 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The lead byte holds the top four bits and each following byte six: U+20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Windows-1252 bytes 0x80..0x9F; unassigned positions keep their C1 value.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no sequence gives more units than it has bytes; four bytes give
  // two.
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // accelerate the ASCII case
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
      length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      out.push_back(replacement);
      ++i;
      continue;
    }
    std::size_t taken = 1;
    // Stops at the first byte that is not a continuation, so that byte is decoded afresh in the
    // next round: E2 82 41 gives one U+FFFD and then the letter A.
    while (taken < length && i + taken < n && (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80, and becomes one U+FFFD
    // for both bytes.
    if (taken < length || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(replacement);
    } else {
      appendCodePoint(out, cp);
    }
    i += taken;
  }
  return out;
}

// Unlike utf8ToUtf16 it never reports a partial sequence, only a whole one or 0. The caller must
// pass at least one byte, and may use cp only after a nonzero result, because a refused sequence
// can leave a half-built value there.
std::size_t wellFormedUtf8Sequence(std::string_view bytes, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, which reads up to the announced length.
  if (bytes.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

namespace {
// Only bytes from 0x80 up are ever added to this, as ASCII is always well formed, so strays land
// in 0xDC80 to 0xDCFF.
constexpr char16_t strayByteBase = 0xDC00;
} // namespace

bool isWellFormedUtf8(std::string_view bytes) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = wellFormedUtf8Sequence(bytes.substr(i), cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u16string hostBytesToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = wellFormedUtf8Sequence(bytes.substr(i), cp);
    // Only one byte is given up per failure, and decoding resumes at the next: E2 82 41 becomes
    // 0xDCE2, 0xDC82 and the letter A.
    if (length == 0) {
      out.push_back(static_cast<char16_t>(strayByteBase + static_cast<unsigned char>(bytes[i])));
      ++i;
      continue;
    }
    appendCodePoint(out, cp);
    i += length;
  }
  return out;
}

std::string hostBytesFromUtf16(std::u16string_view text) {
  // Accelerate the common case: a name of ASCII only is its own bytes.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
    return std::string(text.begin(), text.end());
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // Runs one step past the last unit, so that the stretch after the last stray byte is converted
  // too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !(text[i] >= strayByteBase + 0x80 && text[i] <= strayByteBase + 0xFF)) continue;
    out += utf16ToUtf8(text.substr(start, i - start));
    if (i < text.size()) out.push_back(static_cast<char>(text[i] - strayByteBase));
    start = i + 1;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
               utf16[i + 1] <= 0xDFFF) {
      // Reverses appendCodePoint's split: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which
      // is U+1F600.
      appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, replacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

char16_t ansiToUtf16(std::uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? cp1252High[byte - 0x80] : char16_t(byte);
}

std::u16string ansiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(ansiToUtf16(static_cast<std::uint8_t>(c)));
  return out;
}

namespace {
// Looks the unit up backwards in cp1252High: U+20AC is entry 0 and gives byte 0x80. U+0081 is in
// the table and maps to itself, but U+0080 is not and gives nothing.
std::optional<char> ansiByte(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (std::size_t k = 0; k < cp1252High.size(); ++k)
    if (cp1252High[k] == u) return static_cast<char>(0x80 + k);
  return std::nullopt;
}
} // namespace

std::optional<std::string> utf16ToAnsiExact(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (char16_t u : utf16) {
    std::optional<char> byte = ansiByte(u);
    // One unmappable unit discards the whole result; surrogates are never in the table, so
    // characters above U+FFFF end here as well.
    if (!byte) return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

std::string utf16ToAnsi(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    // Either half of a pair maps to nothing, so the high one already supplies the '?' and the low
    // one is skipped.
    const char mapped = ansiByte(u).value_or('?');
    // A surrogate pair is one character outside the code page: one '?'.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF)
      ++i;
    out.push_back(mapped);
  }
  return out;
}

// The loss differs by page: a lone surrogate becomes U+FFFD in UTF-8 but '?' in ANSI.
std::string utf16ToCodePage(std::u16string_view utf16, std::uint32_t codePage) {
  return codePage == utf8CodePage ? utf16ToUtf8(utf16) : utf16ToAnsi(utf16);
}

std::u16string codePageToUtf16(std::string_view bytes, std::uint32_t codePage) {
  return codePage == utf8CodePage ? utf8ToUtf16(bytes) : ansiToUtf16(bytes);
}

} // namespace cvx::platform
