// The font binary: a sized block whose size word is 96, followed by one 92-byte native logical
// font record (LOGFONTW), little-endian:
//   0 height i32, 4 width i32, 8 escapement i32, 12 orientation i32, 16 weight i32,
//   20 italic u8, 21 underline u8, 22 strike-out u8, 23 character set u8, 24 output precision u8,
//   25 clip precision u8, 26 quality u8, 27 pitch and family u8, 28 face name 32 UTF-16 units.
// Fonts are made from a family (1 "System", 2 "Courier New", 3 "Times New Roman", 4 "Arial",
// 5 "MS Sans Serif"; any other number is 1), a style list (1 bold, 2 italic, 4 underline) and a
// size in points, converted to a height at the screen's pixels per inch.
#pragma once

#include "byteFields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t logicalFontSize = 92;
inline constexpr std::uint32_t fontBinarySizeWord = 96; // data size + 4
inline constexpr std::size_t faceNameUnits = 32;

struct logicalFont {
  std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
  std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 3, clipPrecision = 2,
               quality = 1, pitchAndFamily = 2;
  std::array<char16_t, faceNameUnits> faceName{};

  std::u16string face() const;            // up to the first NUL (or all 32 units)
  void setFace(std::u16string_view face); // cut to 31 units, NUL-filled
  bool operator==(const logicalFont&) const = default;
};

std::array<std::uint8_t, logicalFontSize> encodeLogicalFont(const logicalFont& font);
// Exactly 92 bytes, or nothing.
std::optional<logicalFont> decodeLogicalFont(byteView record);

// The 96 bytes of a font binary: the size word 96, then the record.
std::vector<std::uint8_t> fontBinaryBytes(const logicalFont& font);
// The record of a font binary given with its size word; nothing unless the size word is 96 and the
// block holds its 96 bytes.
std::optional<logicalFont> readFontBinary(byteView sizedBlock);

// Height of a size in points: -MulDiv(|size|, pixelsPerInch, 72); and back, |MulDiv(height, 72, ppi)|.
std::int32_t fontHeightOfPoints(std::int32_t points, std::int32_t pixelsPerInch);
std::int32_t fontPointsOfHeight(std::int32_t height, std::int32_t pixelsPerInch);

logicalFont buildFont(std::int32_t family, std::span<const std::int32_t> styles, std::int32_t size,
                      std::int32_t pixelsPerInch);
// A copy with bold, italic and underline cleared and then set from `styles` (none: left cleared);
// a size of 0 keeps the height. Face, strike-out, character set and pitch stay.
logicalFont setFontAttributes(const logicalFont& font, std::optional<std::span<const std::int32_t>> styles,
                              std::int32_t size, std::int32_t pixelsPerInch);

struct fontAttributes {
  std::vector<std::int32_t> styles; // in the order 1, 2, 4
  std::int32_t size = 0;
  std::u16string face;
};
fontAttributes readFontAttributes(const logicalFont& font, std::int32_t pixelsPerInch);

// The default font: family 1, no styles, 10 points.
inline logicalFont defaultFont(std::int32_t pixelsPerInch) {
  return buildFont(1, {}, 10, pixelsPerInch);
}

} // namespace cvx::gui
