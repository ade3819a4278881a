// Pixel buffers of the image editor: creation, pixel access, inversion, flood fill and the
// palette look-ups.
#include "cvxrtool/core/resImageEditing.h"

#include <algorithm>
#include <utility>

namespace cvx::rtool {

namespace {

constexpr std::uint32_t largestSide = 4096;

// Blue, green, red, 0 of the 16 default colours.
constexpr std::uint8_t defaultPalette[16][4] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
    {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0x80, 0x80, 0x80, 0},
    {0xC0, 0xC0, 0xC0, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0}};

// Demands the exact size, mask included, so that the index helpers below can read and write the
// buffer without checks of their own.
bool fits(const EdBuffer& image, std::int32_t kind, std::uint32_t w, std::uint32_t h) {
  std::optional<std::uint64_t> size = edicon_BufferSize(kind, w, h);
  return size && image.size() == *size;
}

// Coordinates count from 1, so 0 is outside. pixelIndex relies on this test: with y above h its
// unsigned subtraction would wrap.
bool inside(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return x >= 1 && x <= w && y >= 1 && y <= h;
}

// In a 4 x 3 image the bottom left pixel (1, 3) is byte 0, and (2, 1) in the top row is 2 * 4 + 2
// - 1 = 9.
std::uint64_t pixelIndex(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return std::uint64_t{h - y} * w + x - 1;
}

// The pixel's mask bit in the buffer: its byte and bit.
std::pair<std::uint64_t, std::uint8_t> maskBit(std::uint64_t pixel, std::uint32_t w, std::uint32_t h) {
  // The mask starts right after the pixel bytes. In a 4 x 3 image pixel 9 has its bit in byte 12 +
  // 1 = 13, as 0x80 >> 1 = 0x40.
  return {std::uint64_t{w} * h + pixel / 8, static_cast<std::uint8_t>(0x80 >> (pixel % 8))};
}

bool pixelTransparent(const EdBuffer& image, std::int32_t kind, std::uint64_t pixel, std::uint32_t w,
                      std::uint32_t h) {
  // A bitmap's buffer ends with its pixels, so looking up a mask bit would read past it.
  if (kind == bitmapKind) return false;
  auto [byte, bit] = maskBit(pixel, w, h);
  return (image[byte] & bit) != 0;
}

void setPixel(EdBuffer& image, std::int32_t kind, std::uint64_t pixel, std::uint32_t w, std::uint32_t h,
              bool transparent, std::uint8_t index) {
  // The index is stored for transparent pixels too, so a transparent pixel still has a colour
  // number that counts in comparisons.
  image[pixel] = index;
  if (kind == bitmapKind) return;
  auto [byte, bit] = maskBit(pixel, w, h);
  image[byte] = static_cast<std::uint8_t>(transparent ? image[byte] | bit : image[byte] & ~bit);
}

// Reorders the stored blue, green, red into 0x00BBGGRR: the bytes 80 00 00 give 0x800000. The
// caller must make sure that the entry lies wholly within the palette.
std::uint32_t colourOf(std::span<const std::uint8_t> palette, std::uint32_t entry) {
  return palette[4 * entry + 2] | palette[4 * entry + 1] << 8 |
         static_cast<std::uint32_t>(palette[4 * entry]) << 16;
}

} // namespace

std::optional<std::uint64_t> edicon_BufferSize(std::int32_t kind, std::uint32_t w, std::uint32_t h) {
  if (w == 0 || h == 0 || w > largestSide || h > largestSide) return std::nullopt;
  std::uint64_t pixels = std::uint64_t{w} * h;
  // The mask is rounded up over the whole image, not per row: 3 x 3 pixels need 9 + 2 = 11 bytes.
  return kind == bitmapKind ? pixels : pixels + (pixels + 7) / 8;
}

std::optional<EdBuffer> edicon_NewImage(std::uint32_t colourCount, std::int32_t kind, std::uint32_t w,
                                        std::uint32_t h, EdBuffer& palette) {
  std::optional<std::uint64_t> size = edicon_BufferSize(kind, w, h);
  // The limit of 256 lets colourCount - 1 fit a pixel byte. The caller's palette is untouched when
  // the request is refused.
  if (!size || colourCount == 0 || colourCount > 256) return std::nullopt;
  EdBuffer image(*size, 0);
  std::uint64_t pixels = std::uint64_t{w} * h;
  if (kind == bitmapKind)
    std::fill(image.begin(), image.end(), static_cast<std::uint8_t>(colourCount - 1));
  else
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(pixels), image.end(), 0xFF);
  palette.assign(4 * std::size_t{colourCount}, 0);
  // Entry 0 stays black and entry 1 becomes white; its fourth byte remains 0.
  if (colourCount == 2) palette[4] = palette[5] = palette[6] = 0xFF;
  if (colourCount == 16)
    for (std::size_t i = 0; i < 16; ++i)
      for (std::size_t c = 0; c < 4; ++c) palette[4 * i + c] = defaultPalette[i][c];
  return image;
}

std::optional<std::uint8_t> edicon_GetNumColor(const EdBuffer& image, std::int32_t kind, std::uint32_t x,
                                               std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                               bool& transparent) {
  if (!fits(image, kind, w, h) || !inside(x, y, w, h)) return std::nullopt;
  std::uint64_t pixel = pixelIndex(x, y, w, h);
  // The output parameter is written only on success and keeps the caller's value otherwise.
  transparent = pixelTransparent(image, kind, pixel, w, h);
  return image[pixel];
}

bool edicon_SetNumColor(EdBuffer& image, std::int32_t kind, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                        std::uint32_t h, bool transparent, std::uint8_t index) {
  if (!fits(image, kind, w, h) || !inside(x, y, w, h)) return false;
  setPixel(image, kind, pixelIndex(x, y, w, h), w, h, transparent, index);
  return true;
}

bool edicon_InverseImage(EdBuffer& image, std::uint32_t w, std::uint32_t h, std::uint32_t colourCount) {
  std::uint64_t pixels = std::uint64_t{w} * h;
  // No kind is passed, so the buffer need only be large enough for the pixels. Bytes beyond them,
  // such as a mask, are left alone.
  if (w == 0 || h == 0 || pixels > image.size() || colourCount == 0 || colourCount > 256) return false;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    std::uint32_t index = image[i];
    if (colourCount == 8)
      index = index == 0 || index == 15 ? 15 - index : 23 - index;
    else
      index = colourCount - 1 - index;
    image[i] = static_cast<std::uint8_t>(index);
  }
  return true;
}

// A stack of pixels still to look at stands in for repeated passes over the image: the painted
// area is the same, and the work stays linear in the image's size.
bool edicon_FloodFill(EdBuffer& image, std::int32_t kind, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                      std::uint32_t h, std::uint8_t index, bool transparent) {
  if (!fits(image, kind, w, h) || !inside(x, y, w, h)) return false;
  // Bitmap pixels always read back as opaque. If the flag stayed set, filling with the region's
  // own index would pass the test below, and painted pixels would go on matching without end.
  if (kind == bitmapKind) transparent = false;
  std::uint64_t start = pixelIndex(x, y, w, h);
  std::uint8_t oldIndex = image[start];
  bool oldTransparent = pixelTransparent(image, kind, start, w, h);
  // The fill relies on painted pixels no longer matching the old state, so painting a region with
  // what it already holds must stop here.
  if (oldIndex == index && oldTransparent == transparent) return true;
  auto matches = [&](std::uint64_t pixel) {
    return image[pixel] == oldIndex && pixelTransparent(image, kind, pixel, w, h) == oldTransparent;
  };
  std::vector<std::uint64_t> pending{start};
  // Pixels are painted when they are pushed, not when they are popped. A pixel therefore enters
  // the stack at most once, and the stack never holds more than w * h entries.
  setPixel(image, kind, start, w, h, transparent, index);
  while (!pending.empty()) {
    std::uint64_t pixel = pending.back();
    pending.pop_back();
    std::uint64_t column = pixel % w;
    std::uint64_t row = pixel / w;
    std::uint64_t neighbours[4];
    std::size_t count = 0;
    // The column tests keep the fill from running over a row's end: with w = 4, pixels 3 and 4 are
    // adjacent bytes but lie in different rows. Row 0 is the bottom row.
    if (column > 0) neighbours[count++] = pixel - 1;
    if (column + 1 < w) neighbours[count++] = pixel + 1;
    if (row > 0) neighbours[count++] = pixel - w;
    if (row + 1 < h) neighbours[count++] = pixel + w;
    for (std::size_t i = 0; i < count; ++i) {
      if (!matches(neighbours[i])) continue;
      setPixel(image, kind, neighbours[i], w, h, transparent, index);
      pending.push_back(neighbours[i]);
    }
  }
  return true;
}

std::optional<std::uint32_t> edicon_ByteColor(std::uint32_t index, std::span<const std::uint8_t> palette) {
  // Dividing by 4 leaves out an incomplete entry at the palette's end.
  if (index >= palette.size() / 4) return std::nullopt;
  return colourOf(palette, index);
}

std::optional<std::uint32_t> edicon_ColorByte(std::span<const std::uint8_t> palette, std::uint32_t colour) {
  constexpr std::uint32_t highBits = 0xF8F8F8;
  std::uint32_t entries = static_cast<std::uint32_t>(palette.size() / 4);
  // The exact search runs over the whole palette first, so a later exact entry wins over an
  // earlier similar one. The top byte of the colour is ignored in both passes.
  for (std::uint32_t i = 0; i < entries; ++i)
    if (colourOf(palette, i) == (colour & 0xFFFFFF)) return i;
  // Dropping the low 3 bits lets 0xFF0007 match an entry 0xF80000. Channel values 0x07 and 0x08 do
  // not match, although they are neighbours, because their high bits differ.
  for (std::uint32_t i = 0; i < entries; ++i)
    if ((colourOf(palette, i) & highBits) == (colour & highBits)) return i;
  return std::nullopt;
}

} // namespace cvx::rtool
