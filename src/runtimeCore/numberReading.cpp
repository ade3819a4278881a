// Locale-independent number reading: std::from_chars never consults the locale, unlike strtod.
#include "numberReading.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace cvx::runtime {

namespace {

// Parses reals and 32-bit integers from text without throwing for malformed input; the outcome is
// given in the result's error field. For a real, realExtent first finds how much of the text
// belongs to the number, from_chars converts that part without its sign, and isTooLarge is asked
// only when the conversion reports a value out of range. The UTF-16 form narrows its text and uses
// the same path. Integers take a separate path that must consume the whole text.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The extent of the real notation at the start of the text (sign, digits, fraction, exponent);
// 0 when there is no digit before the exponent.
std::size_t realExtent(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    std::size_t j = i + 1;
    std::size_t fraction = 0;
    while (j < t.size() && isDigit(t[j])) ++j, ++fraction;
    // A point counts only with a digit on at least one side: "5." and ".5" are taken whole, while
    // a lone "." leaves the extent at 0.
    if (digits + fraction > 0) {
      i = j;
      digits += fraction;
    }
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    // The exponent is taken only when a digit follows, so "2e" and "2e+" both end after the 2.
    if (j < t.size() && isDigit(t[j])) {
      while (j < t.size() && isDigit(t[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Whether a text that from_chars found out of range is too large rather than too small: the
// decimal exponent of its first significant digit decides (beyond +-300 in either case).
bool isTooLarge(std::string_view t) {
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  std::size_t integerDigits = 0;
  while (i + integerDigits < t.size() && isDigit(t[i + integerDigits])) ++integerDigits;
  // The power of ten of the first nonzero digit: 3 for "1234", -3 for "0.001". Leading zeros do
  // not count, so a long run of them cannot make a small number look large.
  long long significant = 0;
  bool found = false;
  for (std::size_t k = 0; k < integerDigits && !found; ++k)
    if (t[i + k] != '0') significant = static_cast<long long>(integerDigits - 1 - k), found = true;
  i += integerDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    for (long long k = 1; i < t.size() && isDigit(t[i]); ++i, ++k)
      if (!found && t[i] != '0') significant = -k, found = true;
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // The exponent stops growing once it reaches 100000000, which keeps it below 10^9 however many
    // digits follow; the remaining digits are still passed over.
    for (; i < t.size() && isDigit(t[i]); ++i)
      if (exponent < 100000000) exponent = exponent * 10 + (t[i] - '0');
    if (negative) exponent = -exponent;
  }
  return found && significant + exponent > 0;
}

} // namespace

RealFromText realFromText(std::string_view text) {
  RealFromText result;
  const std::size_t length = realExtent(text);
  if (length == 0) return result;
  std::string_view number = text.substr(0, length);
  bool negative = false;
  // from_chars accepts no leading plus, so either sign is taken off here and a minus is applied to
  // the value at the end.
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  result.length = length;
  // This code stands for both too large and too small and leaves the value unset, so the text
  // itself has to decide. "1e-400" goes on as zero, and "-1e-400" becomes negative zero.
  if (ec == std::errc::result_out_of_range) {
    if (isTooLarge(text.substr(0, length))) {
      result.error = NumberTextError::overflow;
      return result;
    }
    value = 0;
  } else if (ec != std::errc{} || end != number.data() + number.size()) {
    result.length = 0;
    return result;
  }
  result.value = negative ? -value : value;
  result.error = NumberTextError::none;
  return result;
}

RealFromText realFromText(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) {
    // Each unit kept becomes exactly one char, so the length found in the narrow text also counts
    // units of the original.
    if (c >= 0x80) break; // no real notation goes beyond ASCII
    narrow.push_back(static_cast<char>(c));
  }
  return realFromText(std::string_view(narrow));
}

Int32FromText int32FromText(std::u16string_view text) {
  Int32FromText result;
  unsigned base = 10;
  // Something must follow the prefix. "0x" alone stays decimal and is refused at the x as not a
  // number.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 2 && text[0] == u'0' && (text[1] == u'o' || text[1] == u'O')) {
    base = 8;
    text.remove_prefix(2);
  }
  if (text.empty()) return result;
  const std::uint64_t maximum = base == 10 ? 0x7FFFFFFFu : 0xFFFFFFFFu;
  std::uint64_t value = 0;
  bool overflow = false;
  for (char16_t c : text) {
    unsigned digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
      digit = (c | 0x20) - u'a' + 10;
    else
      return result;
    // Letters a to f get this far in every base, so "1a" in decimal and "0o8" are turned away
    // here.
    if (digit >= base) return result;
    if (!overflow) value = value * base + digit;
    // The value is frozen after the first excess, so it cannot wrap 64 bits however long the text
    // is. The scan goes on because a bad character later makes the text not a number rather than
    // an overflow.
    overflow = overflow || value > maximum; // the rest must still be digits
  }
  if (overflow) {
    result.error = NumberTextError::overflow;
    return result;
  }
  result.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  result.error = NumberTextError::none;
  return result;
}

} // namespace cvx::runtime
