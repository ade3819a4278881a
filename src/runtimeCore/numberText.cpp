// Number texts, built digit by digit from the least significant end.
#include "numberText.h"

#include <cstdio>

namespace cvx::runtime {
namespace {

// Turns numbers into text; the integer forms share one digit loop that fills a buffer from its end
// backwards, which needs no reversal. The 64 characters would hold even a binary uint64.
std::string digitsOf(std::uint64_t value, unsigned base) {
  char buffer[64];
  char* end = buffer + sizeof buffer;
  char* p = end;
  // The body runs once even for 0, which gives "0" instead of an empty text.
  do {
    *--p = upperHexDigits[value % base];
    value /= base;
  } while (value != 0);
  return std::string(p, end);
}

} // namespace

std::string decimalText(std::uint64_t value) {
  return digitsOf(value, 10);
}

std::string decimalText(std::int64_t value) {
  if (value >= 0) return digitsOf(static_cast<std::uint64_t>(value), 10);
  // The magnitude is formed in unsigned arithmetic, because negating -2^63 as a signed value would
  // overflow; here it becomes 2^63.
  return "-" + digitsOf(0 - static_cast<std::uint64_t>(value), 10);
}

std::string gText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string hex8Text(std::uint32_t word) {
  std::string text(8, '0');
  // The shift falls from 28 to 0, so the highest four bits come first: 0x1A gives "0000001A".
  for (int i = 0; i < 8; ++i) text[i] = upperHexDigits[(word >> (28 - 4 * i)) & 0xF];
  return text;
}

std::string hexText(std::uint64_t value) {
  return digitsOf(value, 16);
}
std::string octalText(std::uint64_t value) {
  return digitsOf(value, 8);
}

} // namespace cvx::runtime
