// The blocks that the library hands to the clipboard and takes from it: text as UTF-16
// (CF_UNICODETEXT) and as 8-bit ANSI text (CF_TEXT), the "HTML Format" text, and binaries kept
// with their size word. Blocks from the clipboard may come from any program: every reader stays
// inside the block it is given.
#pragma once

#include "byteFields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::gui {

inline constexpr char16_t htmlFormatName[] = u"HTML Format";

std::vector<std::uint8_t> unicodeTextBlock(std::u16string_view text);
// The text in the ANSI code page, sized by the conversion, with its terminator.
std::vector<std::uint8_t> ansiTextBlock(std::u16string_view text);
// The "HTML Format" text of a fragment, in UTF-8 with its terminator.
std::vector<std::uint8_t> htmlFormatBlock(std::u16string_view fragment);

// The text of the clipboard from its Unicode block, else its ANSI block (empty with neither), up
// to the first terminator inside the block; no-break spaces become blanks.
std::u16string clipboardText(const std::vector<std::uint8_t>* unicodeBlock,
                             const std::vector<std::uint8_t>* ansiBlock);
// The size of that text as UTF-16 with its terminator; 0 without text.
std::uint32_t clipboardTextSize(const std::vector<std::uint8_t>* unicodeBlock,
                                const std::vector<std::uint8_t>* ansiBlock);

// A binary on the clipboard is its size word (data size + 4) and its data. Read back, the size
// word is clamped to the block, so a lying word cannot make the reader leave it; the answer is
// again a size word and the data.
std::vector<std::uint8_t> readBinaryBlock(byteView block);

} // namespace cvx::gui
