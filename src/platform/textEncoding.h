// Conversions between the compiler's UTF-16 text and the byte encodings at its edges: UTF-8 for
// the Linux console and file names, Windows-1252 as the one fixed 8-bit (ANSI) code page.
// Malformed input never fails: it becomes U+FFFD (or '?' when writing ANSI).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::platform {

std::u16string utf8ToUtf16(std::string_view utf8);
// Whether the bytes are well-formed UTF-8: shortest forms only, no encoded surrogates, nothing
// above U+10FFFF.
bool isWellFormedUtf8(std::string_view bytes);
// The length of the well-formed UTF-8 sequence at the start of the bytes (not empty), with its
// code point in `cp`; 0 when the bytes do not start with one.
std::size_t wellFormedUtf8Sequence(std::string_view bytes, char32_t& cp);
std::string utf16ToUtf8(std::u16string_view utf16);

// File names and arguments as the host gives them: bytes that are mostly UTF-8. Well-formed
// sequences become their characters; every other byte b (0x80 or above) becomes the lone
// surrogate U+DC00 + b, which no well-formed UTF-8 can produce, so that distinct byte strings stay
// distinct and hostBytesFromUtf16 gives the bytes back exactly.
std::u16string hostBytesToUtf16(std::string_view bytes);
std::string hostBytesFromUtf16(std::u16string_view text);

// Windows-1252: bytes 0x80..0x9F map to the code page's punctuation; the five unassigned bytes
// map to the C1 controls of the same value.
std::u16string ansiToUtf16(std::string_view ansi);
char16_t ansiToUtf16(std::uint8_t byte);
// Characters outside the code page become '?'.
std::string utf16ToAnsi(std::u16string_view utf16);
// The exact ANSI form, or nothing when a character lies outside the code page.
std::optional<std::string> utf16ToAnsiExact(std::u16string_view utf16);

// The 8-bit form of a code page as every converter here uses it: 65001 is UTF-8; every other page,
// the ANSI page 0 among them, is Windows-1252.
inline constexpr std::uint32_t utf8CodePage = 65001;
std::string utf16ToCodePage(std::u16string_view utf16, std::uint32_t codePage);
std::u16string codePageToUtf16(std::string_view bytes, std::uint32_t codePage);

} // namespace cvx::platform
