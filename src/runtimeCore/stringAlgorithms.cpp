// String and binary algorithms of the run time.
#include "stringAlgorithms.h"

#include "characterClasses.h"
#include "coreError.h"
#include "numberText.h"

#include <algorithm>
#include <cstring>

namespace cvx::runtime {

// Works on UTF-16 text and on byte sequences: it searches, replaces, trims, compares and splits
// off tokens, and converts system strings, hexadecimal text and reals stored in binaries. The
// functions keep no state between calls. An empty optional stands for "not found", "nothing to
// change" or "not convertible", depending on the function, while createFilled and the two real
// accessors raise a core error. trimInner and frontToken both build on trimFrontIndex. Positions
// count from 0, except in searchBackChar.
std::u16string createFilled(std::size_t n, std::u16string_view fill) {
  if (n == 0) return {};
  // An empty fill would never lengthen the text, and the loop below would not end.
  if (fill.empty()) raiseCoreError(ErrorCode::notPositive);
  std::u16string text;
  // The last copy of the fill is cut to fit: n = 5 with "abc" gives "abcab".
  text.reserve(n);
  while (text.size() < n) text.append(fill.substr(0, n - text.size()));
  return text;
}

std::optional<std::size_t> searchText(std::u16string_view text, std::u16string_view part) {
  // find() would report an empty part at 0 even here; this test makes an empty text contain
  // nothing.
  if (text.empty()) return std::nullopt;
  const std::size_t at = text.find(part);
  if (at == std::u16string_view::npos) return std::nullopt;
  return at;
}

std::optional<std::size_t> searchChar(std::u16string_view text, char16_t c) {
  const std::size_t at = text.find(c);
  if (at == std::u16string_view::npos) return std::nullopt;
  return at;
}

std::optional<std::size_t> searchTextBack(std::u16string_view text, std::u16string_view part) {
  if (part.size() > text.size()) return std::nullopt;
  // An empty part is found at text.size(), even in an empty text, unlike in searchText.
  const std::size_t at = text.rfind(part);
  if (at == std::u16string_view::npos) return std::nullopt;
  return at;
}

std::size_t searchBackChar(std::u16string_view text, char16_t c) {
  const std::size_t at = text.rfind(c);
  // The result is one past the match, which leaves 0 free for "not found": the last '/' of "a/b"
  // gives 2.
  return at == std::u16string_view::npos ? 0 : at + 1;
}

namespace {

std::u16string upper(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) c = toUpperCase(c);
  return result;
}

} // namespace

// Collects the matches first, then builds the result from the original text, so inserted text is
// never searched again. caseMode 1 compares exactly; other values ignore case, and -1 also fits
// the inserted text to the case of what it replaces.
Replacement replaceText(std::u16string_view text, std::u16string_view old, std::u16string_view with,
                        int caseMode, bool firstOnly) {
  Replacement result;
  // An empty `old` has to be turned away: the search advances by old.size() and would find the
  // same place for ever.
  if (text.empty() || old.empty() || text.size() < old.size()) return result;
  const bool exact = caseMode == 1;
  // upper() maps unit by unit, so a position in the key is also valid in `text`.
  const std::u16string textKey = exact ? std::u16string(text) : upper(text);
  const std::u16string oldKey = exact ? std::u16string(old) : upper(old);
  std::vector<std::size_t> positions;
  for (std::size_t at = textKey.find(oldKey); at != std::u16string::npos;
       at = textKey.find(oldKey, at + old.size())) {
    positions.push_back(at);
    if (firstOnly) break;
  }
  if (positions.empty()) return result;
  std::u16string out;
  out.reserve(text.size() + positions.size() * with.size());
  std::size_t copied = 0;
  for (std::size_t at : positions) {
    out.append(text.substr(copied, at - copied));
    std::u16string inserted(with);
    // Case is carried over position by position as far as the shorter text reaches: "Abc" replaced
    // by "xyzw" inserts "Xyzw", whose last letter stays as given.
    if (caseMode == -1) {
      for (std::size_t i = 0; i < std::min(with.size(), old.size()); ++i) {
        const char16_t replaced = text[at + i];
        if (isLowerCase(replaced))
          inserted[i] = toLowerCase(inserted[i]);
        else if (isUpperCase(replaced))
          inserted[i] = toUpperCase(inserted[i]);
      }
    }
    out.append(inserted);
    copied = at + old.size();
  }
  out.append(text.substr(copied));
  result.text = std::move(out);
  result.count = positions.size();
  return result;
}

std::size_t trimFrontIndex(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

std::size_t trimLastLength(std::u16string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isWhiteSpace(text[n - 1])) --n;
  return n;
}

// Shrinks each run of blanks inside the text to one space and keeps the white space at both ends.
// An empty optional means that the text already has this form or has no inner part.
std::optional<std::u16string> trimInner(std::u16string_view text) {
  const std::size_t begin = trimFrontIndex(text);
  const std::size_t end = trimLastLength(text);
  // For an empty or all-white text, begin is text.size() and end is 0.
  if (begin >= end) return std::nullopt;
  std::u16string result(text.substr(0, begin));
  bool changed = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (isBlank(text[i])) {
      std::size_t j = i;
      while (j < end && isBlank(text[j])) ++j;
      // A lone plain space is the one run that needs no change; a single blank of another kind
      // still does.
      if (j - i != 1 || text[i] != u' ') changed = true;
      result.push_back(u' ');
      // Leaves i on the last blank of the run, since the loop's own ++i steps past it.
      i = j - 1;
    } else {
      result.push_back(text[i]);
    }
  }
  if (!changed) return std::nullopt;
  result.append(text.substr(end));
  return result;
}

bool isAllLetters(std::u16string_view text) {
  // An empty text gives true.
  return std::all_of(text.begin(), text.end(), isLetter);
}

// A text shorter than n counts as padded with zeros: "ab" comes before "abc" for n = 3 and equals
// it for n = 2.
int compareN(std::u16string_view a, std::u16string_view b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ca = i < a.size() ? a[i] : 0;
    const char16_t cb = i < b.size() ? b[i] : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both texts end here or hold a zero unit, so whatever follows an embedded zero is not
    // compared.
    if (ca == 0) return 0;
  }
  return 0;
}

namespace {

bool isOctal(char16_t c) {
  return c >= u'0' && c <= u'7';
}
bool isHex(char16_t c) {
  return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Significant digits from `from` while `digit` holds; returns the end.
std::size_t digitsEnd(std::u16string_view t, std::size_t from, bool (*digit)(char16_t),
                      std::size_t& significant, char16_t& firstSignificant) {
  significant = 0;
  firstSignificant = 0;
  std::size_t i = from;
  for (; i < t.size() && digit(t[i]); ++i) {
    // Leading zeros are passed over but not counted, so the callers' size limits see 0x000F as one
    // digit.
    if (significant == 0 && t[i] == u'0') continue;
    if (significant++ == 0) firstSignificant = t[i];
  }
  return i;
}

// Takes a fraction or an exponent only when a digit follows: "12.x" ends after 12, and "1e+" after
// 1.
std::size_t decimalEnd(std::u16string_view t, std::size_t i) {
  auto digits = [&](std::size_t k) {
    while (k < t.size() && isDecimalDigit(t[k])) ++k;
    return k;
  };
  i = digits(i);
  if (i + 1 < t.size() && t[i] == u'.' && isDecimalDigit(t[i + 1])) i = digits(i + 1);
  if (i + 1 < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    if (isDecimalDigit(t[i + 1])) return digits(i + 1);
    if (i + 2 < t.size() && (t[i + 1] == u'+' || t[i + 1] == u'-') && isDecimalDigit(t[i + 2]))
      return digits(i + 2);
  }
  return i;
}

} // namespace

std::optional<Token> frontToken(std::u16string_view text) {
  const std::size_t begin = trimFrontIndex(text);
  if (begin == text.size()) return std::nullopt;
  const char16_t first = text[begin];
  // One unit is the default token, which stands for symbols that start neither a number nor a
  // name.
  std::size_t end = begin + 1;
  if (isDecimalDigit(first)) {
    const char16_t second = begin + 1 < text.size() ? text[begin + 1] : 0;
    const char16_t third = begin + 2 < text.size() ? text[begin + 2] : 0;
    std::size_t significant;
    char16_t leading;
    if (first == u'0' && second == u'o' && isOctal(third)) {
      end = digitsEnd(text, begin + 2, isOctal, significant, leading);
      // 64 bits hold 21 octal digits and a leading 1 (21 * 3 + 1 = 64). For a larger number the
      // token is just the first 0.
      if (significant > 22 || (significant == 22 && leading != u'1')) end = begin + 1;
    } else if (first == u'0' && second == u'x' && isHex(third)) {
      end = digitsEnd(text, begin + 2, isHex, significant, leading);
      // Sixteen hexadecimal digits fill 64 bits; beyond that the token again shrinks to the 0.
      if (significant > 16) end = begin + 1;
    } else {
      end = decimalEnd(text, begin);
    }
  } else if (isLetter(first) || first == u'_') {
    while (end < text.size() && (isLetterOrDigit(text[end]) || text[end] == u'_')) ++end;
  }
  return Token{begin, end};
}

std::size_t escapedSystemStringLength(std::u16string_view systemString) {
  std::size_t n = systemString.size();
  for (char16_t c : systemString)
    if (c == 0 || c == 0xFFFF) ++n;
  return n;
}

// A zero becomes FFFF FFFF and an FFFF becomes FFFF FFFE, so the result holds no zero unit. Each
// takes two units, as escapedSystemStringLength counts.
std::u16string escapeSystemString(std::u16string_view systemString) {
  std::u16string text;
  text.reserve(escapedSystemStringLength(systemString));
  for (char16_t c : systemString) {
    if (c == 0)
      text += u"\xFFFF\xFFFF";
    else if (c == 0xFFFF)
      text += u"\xFFFF\xFFFE";
    else
      text.push_back(c);
  }
  return text;
}

std::u16string unescapeToSystemString(std::u16string_view text) {
  if (text.size() < 2) return std::u16string(text);
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An FFFF at the very end, or before another unit than these two, is no escape and is copied
    // as it stands.
    if (text[i] == 0xFFFF && i + 1 < text.size() && (text[i + 1] == 0xFFFF || text[i + 1] == 0xFFFE)) {
      result.push_back(text[i + 1] == 0xFFFF ? u'\0' : u'\xFFFF');
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

std::u16string toStringCompact(std::span<const std::uint8_t> bytes) {
  std::u16string text(bytes.size() * 2, u'0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = static_cast<char16_t>(upperHexDigits[bytes[i] >> 4]);
    text[2 * i + 1] = static_cast<char16_t>(upperHexDigits[bytes[i] & 0xF]);
  }
  return text;
}

// Each pair of digits, in either case, makes one byte with the high half first: "4a" gives 0x4A.
// An empty text gives an empty vector, not an empty optional.
std::optional<std::vector<std::uint8_t>> toBinaryCompact(std::u16string_view text) {
  auto value = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = value(text[2 * i]), low = value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return bytes;
}

std::optional<std::size_t> binarySearch(std::span<const std::uint8_t> bytes,
                                        std::span<const std::uint8_t> pattern) {
  // Tested before the pattern, so an empty pattern is found at 0 in data but not at all in an
  // empty binary.
  if (bytes.empty()) return std::nullopt;
  if (pattern.empty()) return 0;
  const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  if (at == bytes.end()) return std::nullopt;
  return static_cast<std::size_t>(at - bytes.begin());
}

namespace {

void checkRealOffset(std::size_t size, std::uint32_t offset) {
  // The size is tested first because size - 8 is unsigned and would wrap for shorter data. With 10
  // bytes, offsets 0 to 2 pass.
  if (size >= 8 && offset <= size - 8) return;
  // The maximum is computed signed, so 5 bytes of data report -3 and not a huge number.
  raiseCoreError(ErrorCode::valueOutOfRange,
                 {decimalText(offset), "0", decimalText(static_cast<std::int64_t>(size) - 8), "::binary"});
}

} // namespace

double getRealAt(std::span<const std::uint8_t> data, std::uint32_t offset) {
  checkRealOffset(data.size(), offset);
  double value;
  // The offset need not be a multiple of 8; memcpy reads a double from any address, where a cast
  // pointer would need alignment.
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

void setRealAt(std::span<std::uint8_t> data, std::uint32_t offset, double value) {
  checkRealOffset(data.size(), offset);
  std::memcpy(data.data() + offset, &value, sizeof value);
}

} // namespace cvx::runtime
