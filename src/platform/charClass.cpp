// Character classes and lower-casing over a generated table of Unicode ranges (see
// charClass.py). ASCII is decided directly; other code units by binary search in the ranges.
#include "platform/charClass.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace cvx::platform {
namespace {

// Answers class questions by testing bits of one mask per code unit, and changes case by adding a
// range's delta. Both lookups find the last range that starts at or before the unit, then check
// that the range really covers it. This needs the included tables sorted by first unit and free of
// overlaps. White space and blanks use fixed lists instead of the tables.
enum : std::uint8_t { lowerBit = 1, upperBit = 2, alphaBit = 4, digitBit = 8 };

struct ClassRange {
  char16_t first, last;
  std::uint8_t classes;
};
// Only every stride-th unit counted from `first` is mapped, so one range can cover alternating
// upper- and lower-case letters.
struct CaseRange {
  char16_t first, last;
  int delta;
  int stride;
};

#include "platform/charClass.tables.inc"

std::uint8_t classesOf(char16_t c) {
  // accelerate the ASCII case
  if (c < 128) {
    if (c >= 'a' && c <= 'z') return lowerBit | alphaBit;
    if (c >= 'A' && c <= 'Z') return upperBit | alphaBit;
    if (c >= '0' && c <= '9') return digitBit;
    return 0;
  }
  auto it = std::upper_bound(std::begin(classRanges), std::end(classRanges), c,
                             [](char16_t v, const ClassRange& r) { return v < r.first; });
  // No range starts at or before c, so there is nothing to step back to.
  if (it == std::begin(classRanges)) return 0;
  --it;
  return c <= it->last ? it->classes : 0;
}

} // namespace

bool isCharLower(char16_t c) {
  return classesOf(c) & lowerBit;
}
bool isCharUpper(char16_t c) {
  return classesOf(c) & upperBit;
}
bool isCharAlpha(char16_t c) {
  return classesOf(c) & alphaBit;
}
bool isCharAlphaNumeric(char16_t c) {
  return classesOf(c) & (alphaBit | digitBit);
}

bool isCharDigit(char16_t c) {
  return classesOf(c) & digitBit;
}

bool isCharSpace(char16_t c) {
  return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029 ||
         isCharBlank(c);
}

bool isCharBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {
template <std::size_t N> char16_t mapCase(char16_t c, const CaseRange (&ranges)[N]) {
  auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                             [](char16_t v, const CaseRange& r) { return v < r.first; });
  if (it == std::begin(ranges)) return c;
  --it;
  // With first 0x100, stride 2 and delta 1, 0x102 becomes 0x103, while 0x103 lies at an odd
  // distance and stays as it is.
  if (c > it->last || (c - it->first) % it->stride != 0) return c;
  return char16_t(c + it->delta);
}
} // namespace

char16_t charLower(char16_t c) {
  if (c < 128) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  return mapCase(c, lowerRanges);
}

char16_t charUpper(char16_t c) {
  if (c < 128) return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
  return mapCase(c, upperRanges);
}

} // namespace cvx::platform
