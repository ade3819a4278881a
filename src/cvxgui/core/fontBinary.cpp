// Font binaries: the logical-font record, and fonts made from families, styles and sizes.
#include "fontBinary.h"

#include "drawingTables.h"

#include <algorithm>
#include <cstdlib>

namespace cvx::gui {

// Converts logical fonts between the struct, the 92-byte record and the 96-byte font binary, and
// derives them from family, styles and point size. encodeLogicalFont and decodeLogicalFont use the
// same fixed offsets and must change together; the font binary functions only add or check the
// size word around them. buildFont and setFontAttributes share applyStyles and fontHeightOfPoints,
// and readFontAttributes reverses both steps.
std::u16string logicalFont::face() const {
  const auto end = std::find(faceName.begin(), faceName.end(), u'\0');
  return std::u16string(faceName.begin(), end);
}

void logicalFont::setFace(std::u16string_view face) {
  // Clearing first removes the tail of a longer earlier name, and copying at most 31 units leaves
  // the last one NUL. The leftovers would otherwise reach the encoded record and the equality
  // test.
  faceName.fill(0);
  std::copy_n(face.begin(), std::min(face.size(), faceNameUnits - 1), faceName.begin());
}

std::array<std::uint8_t, logicalFontSize> encodeLogicalFont(const logicalFont& font) {
  std::array<std::uint8_t, logicalFontSize> out{};
  // Array order is record order: entry i lands at offset 4 * i, so the weight goes to 16.
  const std::int32_t words[] = {font.height, font.width, font.escapement, font.orientation, font.weight};
  for (int i = 0; i < 5; ++i)
    storeU32(&out[static_cast<std::size_t>(4 * i)], static_cast<std::uint32_t>(words[i]));
  const std::uint8_t bytes[] = {font.italic,       font.underline,     font.strikeOut, font.charSet,
                                font.outPrecision, font.clipPrecision, font.quality,   font.pitchAndFamily};
  // These eight bytes fill offsets 20 to 27, just before the face name at 28.
  std::copy(std::begin(bytes), std::end(bytes), out.begin() + 20);
  for (std::size_t i = 0; i < faceNameUnits; ++i) storeU16(&out[28 + 2 * i], font.faceName[i]);
  return out;
}

std::optional<logicalFont> decodeLogicalFont(byteView record) {
  // The exact size makes every fixed offset below valid, the last being the face unit at 90 and
  // 91. Field values are taken as they are.
  if (record.size() != logicalFontSize) return std::nullopt;
  logicalFont font;
  const std::uint8_t* at = record.data();
  font.height = static_cast<std::int32_t>(loadU32(at));
  font.width = static_cast<std::int32_t>(loadU32(at + 4));
  font.escapement = static_cast<std::int32_t>(loadU32(at + 8));
  font.orientation = static_cast<std::int32_t>(loadU32(at + 12));
  font.weight = static_cast<std::int32_t>(loadU32(at + 16));
  font.italic = at[20];
  font.underline = at[21];
  font.strikeOut = at[22];
  font.charSet = at[23];
  font.outPrecision = at[24];
  font.clipPrecision = at[25];
  font.quality = at[26];
  font.pitchAndFamily = at[27];
  // All 32 units are kept, even those after a NUL, so encoding the font again gives the same
  // record.
  for (std::size_t i = 0; i < faceNameUnits; ++i)
    font.faceName[i] = static_cast<char16_t>(loadU16(at + 28 + 2 * i));
  return font;
}

std::vector<std::uint8_t> fontBinaryBytes(const logicalFont& font) {
  std::vector<std::uint8_t> out;
  out.reserve(fontBinarySizeWord);
  appendU32(out, fontBinarySizeWord);
  const auto record = encodeLogicalFont(font);
  out.insert(out.end(), record.begin(), record.end());
  return out;
}

std::optional<logicalFont> readFontBinary(byteView sizedBlock) {
  // The size word counts its own 4 bytes plus the 92 of the record. The length test also keeps the
  // subspan in range; bytes after the first 96 are ignored.
  if (readU32(sizedBlock, 0) != fontBinarySizeWord || sizedBlock.size() < fontBinarySizeWord)
    return std::nullopt;
  return decodeLogicalFont(sizedBlock.subspan(4, logicalFontSize));
}

std::int32_t fontHeightOfPoints(std::int32_t points, std::int32_t pixelsPerInch) {
  // The absolute value of INT32_MIN does not fit in 32 bits, so it is replaced by the largest
  // value.
  const std::int32_t magnitude = points == INT32_MIN ? INT32_MAX : std::abs(points);
  // A negative height asks Windows for a character height rather than a cell height. 10 points at
  // 96 pixels per inch is 13.33, rounded to 13 and returned as -13.
  return -mulDiv(magnitude, pixelsPerInch, 72);
}

std::int32_t fontPointsOfHeight(std::int32_t height, std::int32_t pixelsPerInch) {
  // Rounding brings the usual sizes back: -13 at 96 pixels per inch is -9.75, which becomes -10
  // and then 10 points.
  const std::int32_t points = mulDiv(height, 72, pixelsPerInch);
  return points == INT32_MIN ? INT32_MAX : std::abs(points);
}

namespace {

// Only switches styles on, so callers must start from a font with them cleared. Unknown numbers
// are ignored and repeats do no harm.
void applyStyles(logicalFont& font, std::span<const std::int32_t> styles) {
  for (const std::int32_t style : styles) {
    if (style == 1)
      font.weight = 700;
    else if (style == 2)
      font.italic = 1;
    else if (style == 4)
      font.underline = 1;
  }
}

} // namespace

logicalFont buildFont(std::int32_t family, std::span<const std::int32_t> styles, std::int32_t size,
                      std::int32_t pixelsPerInch) {
  logicalFont font; // weight 400, precisions 3 and 2, draft quality, variable pitch
  applyStyles(font, styles);
  // Set before the switch so that family 1 and unknown numbers keep this face with the default
  // pitch.
  font.setFace(u"System");
  switch (family) {
  case 2:
    font.pitchAndFamily = 1; // FIXED_PITCH
    font.setFace(u"Courier New");
    break;
  case 3:
    font.pitchAndFamily = 0x12; // VARIABLE_PITCH | FF_ROMAN
    font.setFace(u"Times New Roman");
    break;
  case 4:
    font.pitchAndFamily = 0x22; // VARIABLE_PITCH | FF_SWISS
    font.setFace(u"Arial");
    break;
  case 5:
    font.setFace(u"MS Sans Serif");
    break;
  default:
    break;
  }
  // Size 0 gives height 0 here, whereas setFontAttributes takes 0 as "keep the height".
  font.height = fontHeightOfPoints(size, pixelsPerInch);
  return font;
}

logicalFont setFontAttributes(const logicalFont& font, std::optional<std::span<const std::int32_t>> styles,
                              std::int32_t size, std::int32_t pixelsPerInch) {
  logicalFont result = font;
  if (size != 0) result.height = fontHeightOfPoints(size, pixelsPerInch);
  // The reset happens even without a style list, so a missing list and an empty one give the same
  // result, and a weight such as 600 becomes 400.
  result.weight = 400;
  result.italic = 0;
  result.underline = 0;
  if (styles) applyStyles(result, *styles);
  return result;
}

fontAttributes readFontAttributes(const logicalFont& font, std::int32_t pixelsPerInch) {
  fontAttributes attributes;
  // Only exactly 700 reads as bold. A font of weight 900 reports no bold, and passing its styles
  // back to setFontAttributes would make it 400.
  if (font.weight == 700) attributes.styles.push_back(1);
  if (font.italic) attributes.styles.push_back(2);
  if (font.underline) attributes.styles.push_back(4);
  attributes.size = fontPointsOfHeight(font.height, pixelsPerInch);
  attributes.face = font.face();
  return attributes;
}

} // namespace cvx::gui
