// Character classes from small range tables.
#include "characterClasses.h"

#include <iterator>

namespace cvx::runtime {
namespace {

// Classifies and maps single UTF-16 code units by scanning two small tables of inclusive ranges,
// one for letters and one for case pairs. The case tests have no table of their own: they ask
// whether the mapping changes the character, so an edit to the pairs also changes them. Surrogate
// halves are in neither table, so they are not letters and map to themselves.
struct Range {
  char16_t first, last;
};

// Both ends belong to the range. The gaps matter: 0xD7 and 0xF7, the multiplication and division
// signs, lie between letters.
constexpr Range letterRanges[] = {
    {u'A', u'Z'},     {u'a', u'z'},     {0xAA, 0xAA},     {0xB5, 0xB5},     {0xBA, 0xBA},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2C1},    {0x370, 0x373},   {0x376, 0x377},
    {0x37B, 0x37D},   {0x386, 0x386},   {0x388, 0x3FF},   {0x400, 0x481},   {0x48A, 0x52F},
    {0x531, 0x556},   {0x561, 0x587},   {0x5D0, 0x5EA},   {0x620, 0x64A},   {0x904, 0x939},
    {0xE01, 0xE30},   {0x10A0, 0x10FF}, {0x1E00, 0x1FFF}, {0x3041, 0x3096}, {0x30A1, 0x30FA},
    {0x3105, 0x312F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

bool inRanges(char16_t c, const Range* begin, const Range* end) {
  for (const Range* r = begin; r != end; ++r)
    if (c >= r->first && c <= r->last) return true;
  return false;
}

// Case pairs: upper-case ranges whose lower-case partners lie at a fixed distance.
struct CasePair {
  char16_t upperFirst, upperLast;
  int distance;     // lower = upper + distance
  bool alternating; // upper and lower alternate (even upper, odd lower)
};

constexpr CasePair casePairs[] = {
    {u'A', u'Z', 32, false},     {0xC0, 0xD6, 32, false},   {0xD8, 0xDE, 32, false},
    {0x100, 0x12F, 1, true},     {0x132, 0x137, 1, true},   {0x14A, 0x177, 1, true},
    {0x391, 0x3A1, 32, false},   {0x3A3, 0x3AB, 32, false}, {0x410, 0x42F, 32, false},
    {0x400, 0x40F, 80, false},   {0x460, 0x481, 1, true},   {0x48A, 0x4BF, 1, true},
    {0xFF21, 0xFF3A, 32, false},
};

} // namespace

bool isWhiteSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool isBlank(char16_t c) {
  // Leaves out 0x0A to 0x0D, 0x85, 0x2028 and 0x2029, which isWhiteSpace accepts.
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool isLetter(char16_t c) {
  return inRanges(c, std::begin(letterRanges), std::end(letterRanges));
}
bool isDecimalDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool isLetterOrDigit(char16_t c) {
  return isLetter(c) || isDecimalDigit(c);
}

char16_t toLowerCase(char16_t c) {
  for (const CasePair& p : casePairs) {
    if (c < p.upperFirst || c > p.upperLast) continue;
    // An odd offset is already lower case: 0x100 becomes 0x101, and 0x101 stays.
    if (p.alternating && (c - p.upperFirst) % 2 != 0) return c;
    return static_cast<char16_t>(c + p.distance);
  }
  return c;
}

char16_t toUpperCase(char16_t c) {
  for (const CasePair& p : casePairs) {
    // Runs the table backwards: 0xE9 - 32 = 0xC9 lies in 0xC0 to 0xD6, so that is the result. The
    // int keeps small characters negative instead of wrapping.
    const int upper = c - p.distance;
    if (upper < p.upperFirst || upper > p.upperLast) continue;
    if (p.alternating && (upper - p.upperFirst) % 2 != 0) continue;
    return static_cast<char16_t>(upper);
  }
  // This partner lies outside the fixed-distance ranges.
  if (c == 0xFF) return 0x178;
  return c;
}

bool isLowerCase(char16_t c) {
  // 0xDF has no single-unit upper case, so the mapping alone would miss it.
  return toUpperCase(c) != c || c == 0xDF;
}
bool isUpperCase(char16_t c) {
  return toLowerCase(c) != c;
}

} // namespace cvx::runtime
