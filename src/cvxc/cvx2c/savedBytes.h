// The bytes a header is saved as: its text, whose lines end with CR LF already, in the ANSI code
// page. Made in one pass into a buffer that is kept from header to header, and compared with a
// file's bytes without making them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cvx::compiler::cvx2c {

// Converts the text to its saved bytes, one for every unit, at the start of `bytes`, which grows
// when it is too small and is never shrunk or cleared. Answers the number of bytes; nothing when
// a character has no place in the code page.
std::optional<std::size_t> convertToSaved(std::u16string_view text, std::string& bytes);

// Whether `bytes` are exactly the saved bytes of the text, looked at up to the first difference:
// true or false for a text in ASCII, which maps to itself. For a text with a unit outside ASCII,
// false when a difference comes in a block of units (thirty-two or sixteen) before the unit's, and nothing
// otherwise, since such a unit's byte is the code page's (the caller converts the text then).
std::optional<bool> isSavedAs(std::u16string_view text, std::span<const std::uint8_t> bytes);

// Whether a text read from a file, with its CR LF folded to LF, is the header's text.
bool isFoldedText(std::u16string_view folded, std::u16string_view text);

} // namespace cvx::compiler::cvx2c
