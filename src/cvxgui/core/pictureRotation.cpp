// Quarter turns of packed bitmaps.
#include "pictureRotation.h"

#include "dibFormat.h"
#include "rleExpansion.h"

#include <algorithm>
#include <cstring>

namespace cvx::gui {

namespace {

// The colour of a 5-5-5 word as blue, green, red bytes.
std::uint32_t colorOf555(std::uint32_t word) {
  // Repeating the top three bits below the five spreads the range over a full byte: 0 stays 0, 16
  // becomes 128 | 4 = 132 and 31 becomes 255.
  const auto widen = [](std::uint32_t five) { return (five << 3) | (five >> 2); };
  return widen(word & 0x1F) | widen((word >> 5) & 0x1F) << 8 | widen((word >> 10) & 0x1F) << 16;
}

} // namespace

// The loop runs over the output pixels and computes the source pixel of each, so every output
// pixel is written once whatever the mode. Mode, layout and size are checked before the output is
// allocated.
rotatedPicture rotatePicture(byteView dib, std::int32_t mode) {
  if (mode < 0 || mode > 3) return {{6010, u"pict_Rotate: unsupported mode type"}, {}};
  const auto layout = readDibLayout(dib);
  if (!layout) return {{6101, u"pict_Rotate: Cannot load picture"}, {}};
  const std::int32_t w = layout->width, h = layout->height;
  const bool turned = mode == 1 || mode == 3;
  const std::int32_t outWidth = turned ? h : w, outHeight = turned ? w : h;
  const bool indexed8 = layout->bitsPerPixel == 8;
  const std::uint32_t outBits = indexed8 ? 8 : 24;
  const std::size_t outRow = dibRowBytes(outWidth, outBits);
  // Room for all 256 entries even when the source table is shorter, because the pixel rows start
  // right after it.
  const std::size_t tableBytes = indexed8 ? 256 * 4 : 0;
  // Dividing the limit avoids a product that could overflow; the zero test guards the division.
  if (outHeight != 0 && outRow > largestPixelBlock / static_cast<std::size_t>(outHeight))
    return {{6002, u"Not enough memory"}, {}};

  // Source rows, expanded when compressed.
  std::vector<std::uint8_t> expanded;
  const std::uint8_t* rows = dib.data() + layout->bitsOffset;
  if (layout->compression != 0) {
    expanded = expandRle(dib.subspan(layout->bitsOffset), layout->compression, layout->rowBytes,
                         static_cast<std::size_t>(h));
    // The rows now point into the expanded buffer, which therefore has to live until the pixel
    // loop ends.
    rows = expanded.data();
  }

  rotatedPicture result;
  std::vector<std::uint8_t>& out = result.dib;
  // The zero fill also sets row padding and unused colour table entries, which come out black.
  out.assign(infoHeaderSize + tableBytes + outRow * static_cast<std::size_t>(outHeight), 0);
  const auto header = dibInitHeader(outWidth, outHeight, static_cast<std::int32_t>(outBits));
  std::copy(header.begin(), header.end(), out.begin());
  // Colour table lookups: one entry per index, as blue, green, red.
  std::vector<std::uint32_t> palette(layout->colorCount);
  for (std::uint32_t i = 0; i < layout->colorCount; ++i) {
    const bgr c = dibTableColor(*layout, dib, i);
    // Blue lies in the lowest byte, so the value can be stored low byte first both as a table
    // entry and as a 24-bit pixel.
    palette[i] = c.blue | c.green << 8 | c.red << 16;
  }
  if (indexed8)
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(layout->colorCount, 256); ++i)
      storeU32(&out[infoHeaderSize + 4 * i], palette[i]);

  std::uint8_t* outRows = out.data() + infoHeaderSize + tableBytes;
  for (std::int32_t yOut = 0; yOut < outHeight; ++yOut) {
    // Rows are stored bottom up, so output row 0, the top one, goes last.
    std::uint8_t* row = outRows + outRow * static_cast<std::size_t>(outHeight - 1 - yOut);
    for (std::int32_t xOut = 0; xOut < outWidth; ++xOut) {
      std::int32_t x = xOut, y = yOut;
      switch (mode) {
      // With w = 4 and h = 3 the output is 3 by 4, and its top left pixel comes from x = 3, y = 0,
      // the source's top right.
      case 1:
        x = w - 1 - yOut;
        y = xOut;
        break;
      case 2:
        x = w - 1 - xOut;
        y = h - 1 - yOut;
        break;
      // With w = 4 and h = 3 the top left output pixel comes from x = 0, y = 2, the source's
      // bottom left.
      case 3:
        x = yOut;
        y = h - 1 - xOut;
        break;
      default:
        break;
      }
      const std::uint32_t pixel = dibReadPixel(*layout, rows, x, y);
      if (indexed8) {
        // The index is copied unchanged, since the table keeps its order.
        row[xOut] = static_cast<std::uint8_t>(pixel);
        continue;
      }
      // Pixels of more than 16 bits already hold their colour and skip both conversions; the three
      // byte stores drop the top byte.
      std::uint32_t color = pixel;
      if (layout->bitsPerPixel <= 8)
        color = pixel < palette.size() ? palette[pixel] : 0;
      else if (layout->bitsPerPixel == 16)
        color = colorOf555(pixel);
      std::uint8_t* at = row + 3 * static_cast<std::size_t>(xOut);
      at[0] = static_cast<std::uint8_t>(color);
      at[1] = static_cast<std::uint8_t>(color >> 8);
      at[2] = static_cast<std::uint8_t>(color >> 16);
    }
  }
  return result;
}

} // namespace cvx::gui
