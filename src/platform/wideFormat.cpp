// Implements formatWide (see wideFormat.h) and the UTF-8 edge conversions.
#include "platform/wideFormat.h"

#include <cstring>

namespace cvx::platform {
namespace {

// Builds the number from its last digit to its first by inserting each remainder at the front. 255
// in base 16 gives F, then F before it. The loop tests at its end, so that 0 yields "0" and not an
// empty text.
std::u16string digits(std::uint32_t value, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string out;
  do {
    out.insert(out.begin(), static_cast<char16_t>(set[value % base]));
    value /= base;
  } while (value);
  return out;
}

// A negative precision means no limit, so the text runs up to its terminator. The "(null)" text is
// returned whole, whatever the precision.
std::u16string wideTextAt(std::uint32_t address, int precision) {
  if (!address) return u"(null)";
  const auto* text = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(address));
  std::u16string out;
  for (std::size_t i = 0; text[i] && (precision < 0 || i < static_cast<std::size_t>(precision)); ++i)
    out.push_back(text[i]);
  return out;
}

// Each byte becomes the unit of the same value, with no code page involved: byte 0xE9 becomes
// U+00E9. Reading through unsigned char keeps bytes above 0x7F from being sign-extended.
std::u16string narrowTextAt(std::uint32_t address, int precision) {
  if (!address) return u"(null)";
  const auto* text = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
  std::u16string out;
  for (std::size_t i = 0; text[i] && (precision < 0 || i < static_cast<std::size_t>(precision)); ++i)
    out.push_back(static_cast<char16_t>(text[i]));
  return out;
}

} // namespace

std::u16string formatWide(std::u16string_view format, const FormatArgumentSource& nextArgument,
                          std::size_t maximumLength) {
  std::u16string out;
  // The limit is tested only between pieces, so the last piece may overshoot it and is cut after
  // the loop. Conversions beyond that point fetch no arguments.
  for (std::size_t i = 0; i < format.size() && out.size() < maximumLength;) {
    char16_t c = format[i++];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (i >= format.size()) break;
    if (format[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    bool left = false, zero = false, alternate = false;
    // Flags may come in any order. A 0 met here is the zero flag; one after another width digit
    // belongs to the width, as in %010d, which is the flag and then width 10.
    for (; i < format.size(); ++i) {
      if (format[i] == u'-')
        left = true;
      else if (format[i] == u'0')
        zero = true;
      else if (format[i] == u'#')
        alternate = true;
      else
        break;
    }
    std::size_t width = 0;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9')
      width = width * 10 + (format[i++] - u'0');
    int precision = -1;
    if (i < format.size() && format[i] == u'.') {
      precision = 0;
      ++i;
      while (i < format.size() && format[i] >= u'0' && format[i] <= u'9')
        precision = precision * 10 + (format[i++] - u'0');
    }
    char size = 0;
    if (i < format.size() && (format[i] == u'h' || format[i] == u'l')) size = static_cast<char>(format[i++]);
    // A conversion that ends before its type letter stops the formatting without fetching an
    // argument; the output so far is returned.
    if (i >= format.size()) break;
    char16_t type = format[i++];
    std::u16string piece;
    bool numeric = false;
    switch (type) {
    case u'd':
    case u'i': {
      auto value = static_cast<std::int32_t>(nextArgument());
      // The magnitude is formed in unsigned arithmetic because the lowest value has no positive
      // counterpart: 0x80000000 gives 2147483648 and then the minus sign.
      std::uint32_t magnitude =
          value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
      piece = digits(magnitude, 10, false);
      if (value < 0) piece.insert(piece.begin(), u'-');
      numeric = true;
      break;
    }
    case u'u':
      piece = digits(nextArgument(), 10, false);
      numeric = true;
      break;
    case u'x':
    case u'X':
      piece = digits(nextArgument(), 16, type == u'X');
      if (alternate) piece.insert(0, type == u'X' ? u"0X" : u"0x");
      numeric = true;
      break;
    case u'c':
    case u'C': {
      std::uint32_t value = nextArgument();
      if ((type == u'C') != (size == 'h')) {
        piece.push_back(static_cast<char16_t>(value & 0xFF));
      } else if (value >= 0x10000 && value <= 0x10FFFF) {
        // A character outside the basic plane, given as its code point: both of its units.
        piece.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
        // For U+1F600 the offset is 0xF600: its upper bits give 0xD83D and its low ten bits give
        // 0xDE00.
        piece.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
      } else {
        piece.push_back(static_cast<char16_t>(value & 0xFFFF));
      }
      break;
    }
    // Only one branch of the choice runs, so the conversion takes exactly one argument word.
    // Taking more would shift all later arguments.
    case u's':
      piece = size == 'h' ? narrowTextAt(nextArgument(), precision) : wideTextAt(nextArgument(), precision);
      break;
    case u'S':
      piece = size == 'l' ? wideTextAt(nextArgument(), precision) : narrowTextAt(nextArgument(), precision);
      break;
    // An unknown type prints its own letter and takes no argument word.
    default:
      piece.push_back(type);
      break;
    }
    if (numeric && precision > 0 && piece.size() < static_cast<std::size_t>(precision))
      piece.insert(piece.begin(), static_cast<std::size_t>(precision) - piece.size(), u'0');
    // Width only pads and never cuts. Left alignment wins over the zero flag, and zeros go behind
    // a minus sign: %05d of -42 gives -0042.
    if (piece.size() < width) {
      std::size_t pad = width - piece.size();
      if (left)
        piece.append(pad, u' ');
      else if (zero && numeric)
        piece.insert(piece[0] == u'-' ? 1 : 0, pad, u'0');
      else
        piece.insert(0, pad, u' ');
    }
    out += piece;
  }
  if (out.size() > maximumLength) out.resize(maximumLength);
  return out;
}

} // namespace cvx::platform
