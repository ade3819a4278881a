// The headless clipboard.
#include "headlessClipboard.h"

#include "platform/textCase.h"
#include "platform/textEncoding.h"

namespace cvx::platform {

namespace {

// The text of a block up to its first terminator (8-bit or UTF-16).
std::string ansiText(const std::vector<std::uint8_t>& block) {
  std::string text;
  for (std::uint8_t b : block) {
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

std::u16string wideText(const std::vector<std::uint8_t>& block) {
  std::u16string text;
  // The test on at + 1 skips an odd last byte. Units are stored low byte first, so the bytes 41 00
  // give U+0041.
  for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
    const auto unit = static_cast<char16_t>(block[at] | block[at + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

} // namespace

bool headlessClipboard::open(windowHandle) {
  // Opening does not nest: a second open() fails until close() is called.
  if (open_ || heldElsewhere_) return false;
  open_ = true;
  return true;
}

bool headlessClipboard::close() {
  const bool wasOpen = open_;
  open_ = false;
  return wasOpen;
}

bool headlessClipboard::empty() {
  if (!open_) return false;
  // Only the blocks go; registered format numbers stay valid.
  blocks_.clear();
  return true;
}

bool headlessClipboard::setData(std::uint32_t format, std::vector<std::uint8_t> block) {
  if (!open_ || format == 0) return false;
  // A second block for the same format replaces the first.
  blocks_[format] = std::move(block);
  return true;
}

std::optional<std::vector<std::uint8_t>> headlessClipboard::data(std::uint32_t format) const {
  if (!open_) return std::nullopt;
  // A block stored under the requested format wins over a conversion from the other text format.
  if (const auto found = blocks_.find(format); found != blocks_.end()) return found->second;
  // The text formats stand for each other, converted.
  if (format == clipboardFormat::text) {
    if (const auto wide = blocks_.find(clipboardFormat::unicodeText); wide != blocks_.end()) {
      std::string ansi = utf16ToAnsi(wideText(wide->second));
      std::vector<std::uint8_t> block(ansi.begin(), ansi.end());
      // The terminator is part of the block, so empty text still gives one zero byte.
      block.push_back(0);
      return block;
    }
  }
  if (format == clipboardFormat::unicodeText) {
    if (const auto narrow = blocks_.find(clipboardFormat::text); narrow != blocks_.end()) {
      std::vector<std::uint8_t> block;
      for (char16_t unit : ansiToUtf16(ansiText(narrow->second))) {
        // Splits each unit low byte first, the order wideText() reads: U+20AC becomes AC 20.
        block.push_back(static_cast<std::uint8_t>(unit));
        block.push_back(static_cast<std::uint8_t>(unit >> 8));
      }
      block.insert(block.end(), {0, 0});
      return block;
    }
  }
  return std::nullopt;
}

bool headlessClipboard::hasFormat(std::uint32_t format) const {
  // Needs no open clipboard, unlike data(). The text cases below must match the conversions data()
  // offers, or a format would be announced that cannot be fetched.
  if (blocks_.count(format)) return true;
  if (format == clipboardFormat::text) return blocks_.count(clipboardFormat::unicodeText) != 0;
  if (format == clipboardFormat::unicodeText) return blocks_.count(clipboardFormat::text) != 0;
  return false;
}

std::uint32_t headlessClipboard::registerFormat(std::u16string_view name) {
  if (name.empty()) return 0;
  // Lower-casing makes names that differ only in case share one number.
  const std::u16string key = toLowerCase(name);
  if (const auto known = formats_.find(key); known != formats_.end()) return known->second;
  // The first new name gets 0xC000, the next 0xC001; a known or empty name uses up no number.
  return formats_[key] = nextFormat_++;
}

} // namespace cvx::platform
