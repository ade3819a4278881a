// Leaves of the text form of terms. Strings are copied in runs between the characters that need
// an escape; numbers are built in small buffers and written at once.
#include "termTextForms.h"

#include "numberText.h"
#include "termTextEscapes.h"

#include <algorithm>
#include <cstdio>

namespace cvx::runtime {
namespace {

// The character 0 is written as the escape \u0000: a text that holds it raw would end there for
// every reader of the returned string.
void writeEscaped(OutputStream& out, std::u16string_view text) {
  static constexpr char16_t nulEscape[] = {u'\\', u'u', u'0', u'0', u'0', u'0'};
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t letter = escapeLetterFor(text[i]);
    if (letter == 0 && text[i] != 0) continue;
    out.writeText(text.substr(runStart, i - runStart));
    if (letter != 0) {
      const char16_t escape[2] = {u'\\', letter};
      out.writeBytes(escape, sizeof escape);
    } else {
      out.writeBytes(nulEscape, sizeof nulEscape);
    }
    runStart = i + 1;
  }
  out.writeText(text.substr(runStart));
}

// Writes `count` ASCII characters from the end of `buffer`.
void writeDigits(OutputStream& out, const char16_t* begin, const char16_t* end) {
  out.writeBytes(begin, (end - begin) * sizeof(char16_t));
}

} // namespace

void writeQuotedString(OutputStream& out, std::u16string_view text) {
  out.writeChar(u'"');
  writeEscaped(out, text);
  out.writeChar(u'"');
}

void writeQuotedCharacter(OutputStream& out, char16_t c) {
  out.writeChar(u'\'');
  writeEscaped(out, std::u16string_view(&c, 1));
  out.writeChar(u'\'');
}

void writeBinaryForm(OutputStream& out, std::span<const std::uint8_t> bytes) {
  out.writeChar(u'$');
  out.writeChar(u'[');
  char16_t buffer[3 * 64];
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) buffer[n++] = u',';
    buffer[n++] = static_cast<char16_t>(upperHexDigits[bytes[i] >> 4]);
    buffer[n++] = static_cast<char16_t>(upperHexDigits[bytes[i] & 0xF]);
    if (n > std::size(buffer) - 3) {
      writeDigits(out, buffer, buffer + n);
      n = 0;
    }
  }
  buffer[n++] = u']';
  writeDigits(out, buffer, buffer + n);
}

void writeWordForm(OutputStream& out, std::uint32_t word) {
  char16_t digits[8];
  for (int i = 0; i < 8; ++i) digits[i] = static_cast<char16_t>(upperHexDigits[(word >> (28 - 4 * i)) & 0xF]);
  writeDigits(out, digits, digits + 8);
}

void writeDecimal(OutputStream& out, std::uint64_t value) {
  char16_t digits[24];
  char16_t* end = digits + std::size(digits);
  char16_t* p = end;
  do {
    *--p = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  writeDigits(out, p, end);
}

void writeDecimal(OutputStream& out, std::int64_t value) {
  if (value < 0) {
    out.writeChar(u'-');
    writeDecimal(out, 0 - static_cast<std::uint64_t>(value));
  } else {
    writeDecimal(out, static_cast<std::uint64_t>(value));
  }
}

void writeReal(OutputStream& out, double value, std::uint32_t digits) {
  char buffer[64];
  const int precision = static_cast<int>(std::min<std::uint32_t>(digits, 15));
  const int n = std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
  out.writeAscii(std::string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
}

void writeTwoWordForm(OutputStream& out, std::string_view keyword, std::uint32_t word0, std::uint32_t word1) {
  out.writeAscii(keyword);
  out.writeChar(u'(');
  writeWordForm(out, word0);
  out.writeChar(u',');
  writeWordForm(out, word1);
  out.writeChar(u')');
}

} // namespace cvx::runtime
