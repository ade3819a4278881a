// The image editor's files: .ico and .cur with one image (a bitmap header of 40 bytes, the
// palette, the colour rows and the mask rows, each row padded to 4 bytes, bottom row first), and
// .bmp (file header, bitmap header, palette, rows padded to 4 bytes, bottom row first).
#include "cvxrtool/core/resBytes.h"
#include "cvxrtool/core/resImageEditing.h"
#include "resFormat/littleEndianOutput.h"

namespace cvx::rtool {

namespace {

using resformat::putU16;
using resformat::putU32;

constexpr std::uint32_t infoHeaderBytes = 40;
// 6 bytes of file header plus one 16-byte directory entry, so the image of a written file starts
// here.
constexpr std::uint32_t iconFileHeaderBytes = 22;
constexpr std::uint32_t bmpFileHeaderBytes = 14;
constexpr std::uint32_t largestBitmapSide = 64;

// Palette entries and bits per pixel in files for a colour count; nothing for other counts.
struct FileFormat {
  std::uint32_t entries;
  std::uint32_t bitsPerPixel;
};
std::optional<FileFormat> fileFormat(std::uint32_t colourCount) {
  switch (colourCount) {
  case 2:
    return FileFormat{2, 1};
  case 8:
  // 8 colours share the 16-colour format because their indices reach up to 15, which needs 4 bits.
  case 16:
    return FileFormat{16, 4};
  case 256:
    return FileFormat{256, 8};
  default:
    return std::nullopt;
  }
}

std::uint64_t rowBytes(std::uint32_t w, std::uint32_t bitsPerPixel) {
  // Rounds the bits up to whole 32-bit units: 10 pixels of 4 bits are 40 bits, giving 2 units or 8
  // bytes, and 32 pixels of 1 bit give exactly 4 bytes.
  return ((std::uint64_t{w} * bitsPerPixel + 31) / 32) * 4;
}

// Packs each buffer row (bottom row first) into its padded file row, first pixel in the
// highest bits.
void putRows(EdBuffer& out, const EdBuffer& image, std::uint32_t w, std::uint32_t h,
             std::uint32_t bitsPerPixel) {
  std::uint64_t row = rowBytes(w, bitsPerPixel);
  for (std::uint32_t r = 0; r < h; ++r) {
    std::size_t start = out.size();
    out.resize(start + row, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      // Bits of an index beyond the pixel width are cut off, so they cannot spill into the
      // neighbouring pixel.
      std::uint32_t value = image[std::uint64_t{r} * w + x] & ((1u << bitsPerPixel) - 1);
      std::uint64_t bit = std::uint64_t{x} * bitsPerPixel;
      // At 4 bits, pixel 0 is shifted by 4 into the high half of the byte and pixel 1 by 0 into
      // the low half. Widths of 1, 4 and 8 divide a byte evenly, so no pixel spans two bytes. The
      // OR needs the zeros that resize put there.
      out[start + bit / 8] |= static_cast<std::uint8_t>(value << (8 - bitsPerPixel - bit % 8));
    }
  }
}

// The buffer's mask runs on across rows, while each file row starts on a new byte. With w = 10,
// the first pixel of row 1 is bit 0x20 of mask byte 1 in the buffer, but bit 0x80 of its file
// row's first byte.
void putMaskRows(EdBuffer& out, const EdBuffer& image, std::uint32_t w, std::uint32_t h) {
  std::uint64_t pixels = std::uint64_t{w} * h;
  std::uint64_t row = rowBytes(w, 1);
  for (std::uint32_t r = 0; r < h; ++r) {
    std::size_t start = out.size();
    out.resize(start + row, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint64_t pixel = std::uint64_t{r} * w + x;
      if (image[pixels + pixel / 8] & (0x80 >> (pixel % 8)))
        out[start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
}

void putPalette(EdBuffer& out, const EdBuffer& palette, std::uint32_t entries) {
  // A palette shorter than the format needs is filled up with zeros, and a longer one is cut, so
  // the output always has the size that the headers announce.
  for (std::uint64_t i = 0; i < 4 * std::uint64_t{entries}; ++i)
    out.push_back(i < palette.size() ? palette[i] : 0);
}

// The height is written as given; for icons and cursors the caller passes the doubled one. The
// fields add up to the 40 bytes stored in the first of them.
void putInfoHeader(EdBuffer& out, std::uint32_t w, std::uint32_t h, std::uint32_t bitsPerPixel,
                   std::uint32_t imageSize) {
  putU32(out, infoHeaderBytes);
  putU32(out, w);
  putU32(out, h);
  putU16(out, 1);
  putU16(out, bitsPerPixel);
  putU32(out, 0); // no compression
  putU32(out, imageSize);
  // Resolution and colour counts. A used-colour count of 0 means the full palette, which is what
  // putPalette writes.
  for (int i = 0; i < 4; ++i) putU32(out, 0);
}

std::optional<EdBuffer> iconOrCursorFile(const EdImageFile& image, bool cursor) {
  std::optional<FileFormat> format = fileFormat(image.colourCount);
  // Kind 0 stands for any kind with a mask here; it only has to differ from bitmapKind.
  std::optional<std::uint64_t> size = edicon_BufferSize(0, image.width, image.height);
  if (!format || !size || image.image.size() != *size || image.width > 256 || image.height > 256)
    return std::nullopt;
  std::uint32_t w = image.width, h = image.height;
  // Colour rows and mask rows are padded separately, so their lengths are computed separately.
  std::uint64_t imageBytes = (rowBytes(w, format->bitsPerPixel) + rowBytes(w, 1)) * h;
  EdBuffer out;
  putU16(out, 0);
  putU16(out, cursor ? 2 : 1);
  putU16(out, 1);
  // Sides are stored in one byte, hence the limit of 256 above. A side of 256 becomes 0, which
  // readIconOrCursor turns back into 256.
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(h));
  // 256 colours become 0 as well; the reader then derives the count from the bits per pixel.
  out.push_back(static_cast<std::uint8_t>(image.colourCount));
  out.push_back(0);
  // Cursors keep the hot spot in the two fields where icons have their plane and bit counts.
  putU16(out, cursor ? image.hotSpotX : 1);
  putU16(out, cursor ? image.hotSpotY : 0);
  // Counts everything after the file header: a 32 x 32 icon of 16 colours has 40 + 64 + (16 + 4) *
  // 32 = 744 bytes.
  putU32(out, static_cast<std::uint32_t>(infoHeaderBytes + 4 * format->entries + imageBytes));
  putU32(out, iconFileHeaderBytes);
  // The bitmap header covers the colour rows and the mask rows as one image, so it gives twice the
  // height.
  putInfoHeader(out, w, 2 * h, format->bitsPerPixel, static_cast<std::uint32_t>(imageBytes));
  putPalette(out, image.palette, format->entries);
  putRows(out, image.image, w, h, format->bitsPerPixel);
  putMaskRows(out, image.image, w, h);
  return out;
}

// Unpacks padded file rows (bottom row first) into buffer rows; false when they leave the file.
bool readRows(const ResBytes& in, std::uint64_t at, EdBuffer& image, std::uint32_t w, std::uint32_t h,
              std::uint32_t bitsPerPixel) {
  std::uint64_t row = rowBytes(w, bitsPerPixel);
  // Checks all rows at once, padding included, so the loop can index without further tests. The
  // caller must already have sized the image for w * h pixels.
  if (!in.has(at, row * h)) return false;
  std::span<const std::uint8_t> bytes = in.span();
  for (std::uint32_t r = 0; r < h; ++r)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint64_t bit = std::uint64_t{x} * bitsPerPixel;
      std::uint8_t byte = bytes[at + r * row + bit / 8];
      image[std::uint64_t{r} * w + x] =
          static_cast<std::uint8_t>((byte >> (8 - bitsPerPixel - bit % 8)) & ((1u << bitsPerPixel) - 1));
    }
  return true;
}

// The reverse of putMaskRows. It only sets bits, so the mask in the buffer must be zero
// beforehand, as readIconOrCursor leaves it.
bool readMaskRows(const ResBytes& in, std::uint64_t at, EdBuffer& image, std::uint32_t w, std::uint32_t h) {
  std::uint64_t row = rowBytes(w, 1);
  if (!in.has(at, row * h)) return false;
  std::uint64_t pixels = std::uint64_t{w} * h;
  std::span<const std::uint8_t> bytes = in.span();
  for (std::uint32_t r = 0; r < h; ++r)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint64_t pixel = std::uint64_t{r} * w + x;
      if (bytes[at + r * row + x / 8] & (0x80 >> (x % 8)))
        image[pixels + pixel / 8] |= static_cast<std::uint8_t>(0x80 >> (pixel % 8));
    }
  return true;
}

std::optional<EdImageFile> readIconOrCursor(std::span<const std::uint8_t> file, bool cursor) {
  ResBytes in(file);
  // An icon must hold exactly one image. A cursor's count is not tested, and its first entry is
  // used.
  if (!in.has(0, iconFileHeaderBytes) || in.u16(2) != (cursor ? 2 : 1) || (!cursor && in.u16(4) != 1))
    return std::nullopt;
  EdImageFile image;
  // The size comes from the directory entry, where 0 means 256; the height in the bitmap header is
  // not consulted, so its doubling plays no part.
  image.width = file[6] != 0 ? file[6] : 256;
  image.height = file[7] != 0 ? file[7] : 256;
  if (cursor) image.hotSpotX = in.u16(10), image.hotSpotY = in.u16(12);
  std::uint64_t header = in.u32(18);
  if (!in.has(header, infoHeaderBytes)) return std::nullopt;
  std::uint32_t headerSize = in.u32(header);
  std::uint32_t bitsPerPixel = in.u16(header + 14);
  if (headerSize < infoHeaderBytes || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8))
    return std::nullopt;
  std::uint32_t entries = 1u << bitsPerPixel;
  // An icon's own colour count is preferred, so that 8 colours stay distinct from 16 although both
  // use 4 bits. A cursor is read as 2 colours, which is why other depths are refused next.
  image.colourCount = cursor ? 2 : (file[8] != 0 ? file[8] : entries);
  if (cursor && bitsPerPixel != 1) return std::nullopt;
  // The header may be longer than 40 bytes; its own size field says where the palette begins.
  std::uint64_t paletteAt = header + headerSize;
  if (!in.has(paletteAt, 4 * std::uint64_t{entries})) return std::nullopt;
  image.palette.assign(file.begin() + static_cast<std::ptrdiff_t>(paletteAt),
                       file.begin() + static_cast<std::ptrdiff_t>(paletteAt + 4 * std::uint64_t{entries}));
  // Both sides are between 1 and 256 here, so the size always exists. The zero fill is what
  // readMaskRows needs.
  image.image.assign(*edicon_BufferSize(0, image.width, image.height), 0);
  std::uint64_t pixelsAt = paletteAt + 4 * std::uint64_t{entries};
  // The mask rows follow directly after the padded colour rows, so their position depends on the
  // colour depth.
  if (!readRows(in, pixelsAt, image.image, image.width, image.height, bitsPerPixel) ||
      !readMaskRows(in, pixelsAt + rowBytes(image.width, bitsPerPixel) * image.height, image.image,
                    image.width, image.height))
    return std::nullopt;
  return image;
}

} // namespace

std::optional<EdBuffer> edicon_SetIconToFile(const EdImageFile& image) {
  return iconOrCursorFile(image, false);
}

std::optional<EdBuffer> edicon_SetCursorToFile(const EdImageFile& image) {
  return iconOrCursorFile(image, true);
}

std::optional<EdBuffer> edicon_SetBitMapToFile(const EdImageFile& image) {
  std::optional<FileFormat> format = fileFormat(image.colourCount);
  std::optional<std::uint64_t> size = edicon_BufferSize(bitmapKind, image.width, image.height);
  if (!format || !size || image.image.size() != *size) return std::nullopt;
  std::uint64_t imageSize = rowBytes(image.width, format->bitsPerPixel) * image.height;
  // With 16 colours the pixels start at 14 + 40 + 64 = 118, and a 32 x 32 bitmap makes a file of
  // 118 + 512 = 630 bytes.
  std::uint32_t bitsOffset = bmpFileHeaderBytes + infoHeaderBytes + 4 * format->entries;
  EdBuffer out;
  out.push_back('B');
  out.push_back('M');
  putU32(out, static_cast<std::uint32_t>(bitsOffset + imageSize));
  putU16(out, 0);
  putU16(out, 0);
  putU32(out, bitsOffset);
  putInfoHeader(out, image.width, image.height, format->bitsPerPixel, static_cast<std::uint32_t>(imageSize));
  putPalette(out, image.palette, format->entries);
  putRows(out, image.image, image.width, image.height, format->bitsPerPixel);
  return out;
}

std::optional<EdImageFile> edicon_GetIconFromFile(std::span<const std::uint8_t> file) {
  return readIconOrCursor(file, false);
}

std::optional<EdImageFile> edicon_GetCursorFromFile(std::span<const std::uint8_t> file) {
  return readIconOrCursor(file, true);
}

std::optional<EdImageFile> edicon_GetBitMapFromFile(std::span<const std::uint8_t> file) {
  ResBytes in(file);
  if (!in.has(0, bmpFileHeaderBytes + infoHeaderBytes) || file[0] != 'B' || file[1] != 'M')
    return std::nullopt;
  std::uint32_t headerSize = in.u32(14);
  std::uint32_t bitsPerPixel = in.u16(28);
  // The field at 30 is the compression, and readRows can unpack only uncompressed rows.
  if (headerSize < infoHeaderBytes || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) ||
      in.u32(30) != 0)
    return std::nullopt;
  EdImageFile image;
  image.width = in.u32(18);
  image.height = in.u32(22);
  // Heights are read unsigned, so the negative height of a top-down bitmap appears as a huge
  // number and is refused here.
  if (image.width == 0 || image.height == 0 || image.width > largestBitmapSide ||
      image.height > largestBitmapSide)
    return std::nullopt;
  std::uint32_t entries = 1u << bitsPerPixel;
  // The count follows from the depth alone, so a bitmap written with 8 colours is read back with
  // 16.
  image.colourCount = entries;
  std::uint32_t used = in.u32(46);
  // A 4-bit file with 10 used colours stores 10 entries; the other 6 stay zero in the palette. A
  // count of 0 or one above the maximum means the full palette.
  std::uint32_t stored = used != 0 && used < entries ? used : entries;
  std::uint64_t paletteAt = bmpFileHeaderBytes + std::uint64_t{headerSize};
  if (!in.has(paletteAt, 4 * std::uint64_t{stored})) return std::nullopt;
  image.palette.assign(4 * std::size_t{entries}, 0);
  std::copy(file.begin() + static_cast<std::ptrdiff_t>(paletteAt),
            file.begin() + static_cast<std::ptrdiff_t>(paletteAt + 4 * std::uint64_t{stored}),
            image.palette.begin());
  image.image.assign(*edicon_BufferSize(bitmapKind, image.width, image.height), 0);
  // The pixels are located by the file header's own offset, so a gap after the palette does no
  // harm.
  if (!readRows(in, in.u32(10), image.image, image.width, image.height, bitsPerPixel)) return std::nullopt;
  return image;
}

} // namespace cvx::rtool
