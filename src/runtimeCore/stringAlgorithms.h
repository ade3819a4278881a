// The primitive string and binary algorithms of the run time, on UTF-16 views: creation,
// searching, replacing, trimming, tokenizing, the escapes between the language's strings and
// system strings, and the compact hexadecimal form of binaries. Positions count code units from
// 0. The i386 run time wraps these over heap strings and reports failures as predicate failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::runtime {

// n characters of `fill` repeated from its start; error 305 for an empty fill with n > 0.
std::u16string createFilled(std::size_t n, std::u16string_view fill);

std::optional<std::size_t> searchText(std::u16string_view text, std::u16string_view part);
std::optional<std::size_t> searchChar(std::u16string_view text, char16_t c);
std::optional<std::size_t> searchTextBack(std::u16string_view text, std::u16string_view part);
// 1 + the position of the last occurrence, 0 when there is none.
std::size_t searchBackChar(std::u16string_view text, char16_t c);

struct Replacement {
  std::optional<std::u16string> text; // nothing: the string itself is the result
  std::size_t count = 0;
};
// Case mode 1 matches exactly; any other matches case-insensitively, and mode -1 gives each
// inserted character the case of the replaced one at the same place.
Replacement replaceText(std::u16string_view text, std::u16string_view old, std::u16string_view with,
                        int caseMode, bool firstOnly);

// Index of the first character that is not white space.
std::size_t trimFrontIndex(std::u16string_view text);
// Length without the trailing white space.
std::size_t trimLastLength(std::u16string_view text);
// Runs of blanks inside the non-blank part become one space; nothing when unchanged.
std::optional<std::u16string> trimInner(std::u16string_view text);
bool isAllLetters(std::u16string_view text);
// At most n units compared as unsigned 16-bit values, stopping after a NUL unit.
int compareN(std::u16string_view a, std::u16string_view b, std::size_t n);

struct Token {
  std::size_t begin; // after the leading white space
  std::size_t end;   // the rest starts here
};
// Splits off the first token: a number (decimal with fraction and exponent, 0x hexadecimal,
// 0o octal), an identifier, or one other character. Nothing when only white space remains.
std::optional<Token> frontToken(std::u16string_view text);

// System strings may hold 0x0000 and 0xFFFF; the language's strings write them 0xFFFF 0xFFFF and
// 0xFFFF 0xFFFE.
std::size_t escapedSystemStringLength(std::u16string_view systemString);
std::u16string escapeSystemString(std::u16string_view systemString);
std::u16string unescapeToSystemString(std::u16string_view text);

// Two upper-case hexadecimal digits per byte.
std::u16string toStringCompact(std::span<const std::uint8_t> bytes);
// Pairs of hexadecimal digits of either case; nothing on any other character or an odd length.
std::optional<std::vector<std::uint8_t>> toBinaryCompact(std::u16string_view text);
// Position of the first occurrence; an empty pattern is found at 0; nothing for empty bytes.
std::optional<std::size_t> binarySearch(std::span<const std::uint8_t> bytes,
                                        std::span<const std::uint8_t> pattern);
// Reads and writes an 8-byte real at a byte offset of a binary's data; an offset with fewer than
// 8 bytes after it raises error 302.
double getRealAt(std::span<const std::uint8_t> data, std::uint32_t offset);
void setRealAt(std::span<std::uint8_t> data, std::uint32_t offset, double value);

} // namespace cvx::runtime
