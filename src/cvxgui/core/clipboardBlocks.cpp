// Clipboard blocks of text, HTML and binaries.
#include "clipboardBlocks.h"

#include "htmlClipboardText.h"
#include "platform/textEncoding.h"

#include <algorithm>

namespace cvx::gui {

// Builds terminated clipboard blocks from UTF-16 text and turns blocks back into text or a binary.
// The text readers stop at the first terminator or at the end of the block, whichever comes first.
// The size query runs the same conversion as the text query, so the two agree.
std::vector<std::uint8_t> unicodeTextBlock(std::u16string_view text) {
  std::vector<std::uint8_t> block;
  block.reserve(2 * text.size() + 2);
  for (const char16_t unit : text) appendU16(block, unit);
  appendU16(block, 0);
  return block;
}

std::vector<std::uint8_t> ansiTextBlock(std::u16string_view text) {
  const std::string ansi = platform::utf16ToAnsi(text);
  std::vector<std::uint8_t> block(ansi.begin(), ansi.end());
  block.push_back(0);
  return block;
}

std::vector<std::uint8_t> htmlFormatBlock(std::u16string_view fragment) {
  // The fragment becomes UTF-8 first because the offsets in an HTML Format header count bytes, not
  // UTF-16 units.
  const std::string text = buildHtmlClipboardText(platform::utf16ToUtf8(fragment));
  std::vector<std::uint8_t> block(text.begin(), text.end());
  block.push_back(0);
  return block;
}

namespace {

std::u16string unicodeText(const std::vector<std::uint8_t>& block) {
  std::u16string text;
  // An odd last byte is dropped, since it cannot form a unit.
  for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
    const char16_t unit = loadU16(&block[at]);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::u16string ansiText(const std::vector<std::uint8_t>& block) {
  const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
  return platform::ansiToUtf16(std::string(block.begin(), end));
}

} // namespace

std::u16string clipboardText(const std::vector<std::uint8_t>* unicodeBlock,
                             const std::vector<std::uint8_t>* ansiBlock) {
  // A Unicode block wins whenever it is present, even if its text is empty.
  std::u16string text = unicodeBlock ? unicodeText(*unicodeBlock) : ansiBlock ? ansiText(*ansiBlock) : u"";
  std::replace(text.begin(), text.end(), u'\u00A0', u' ');
  return text;
}

std::uint32_t clipboardTextSize(const std::vector<std::uint8_t>* unicodeBlock,
                                const std::vector<std::uint8_t>* ansiBlock) {
  if (!unicodeBlock && !ansiBlock) return 0;
  // "ab" gives 2 * 2 + 2 = 6; a block that is present but empty gives 2, not 0.
  return static_cast<std::uint32_t>(2 * clipboardText(unicodeBlock, ansiBlock).size() + 2);
}

std::vector<std::uint8_t> readBinaryBlock(byteView block) {
  if (block.size() < 4) return {4, 0, 0, 0}; // an empty binary
  // The early return above guarantees the upper bound is at least 4, as clamp requires. In a
  // 10-byte block a size word of 100 becomes 10, 0 becomes 4, and 7 stays 7 and drops the last
  // three bytes.
  const std::size_t size = std::clamp<std::size_t>(loadU32(block.data()), 4, block.size());
  std::vector<std::uint8_t> binary(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
  // The copied size word may differ from the clamped size, so it is rewritten to match the bytes
  // returned.
  storeU32(binary.data(), static_cast<std::uint32_t>(size));
  return binary;
}

} // namespace cvx::gui
