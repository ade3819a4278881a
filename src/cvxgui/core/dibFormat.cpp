// Reading and writing packed device-independent bitmaps and BMP images.
#include "dibFormat.h"

#include <algorithm>

namespace cvx::gui {

// Reads, checks and builds packed bitmaps, and wraps them in or unwraps them from BMP and icon
// images. readDibLayout is the gate: it turns header fields into offsets and sizes that have been
// checked against the data, and both writeBmpImage and readPictureImage refuse what it refuses.
// The pixel and colour-table readers then work from that layout, so it must come from the same
// bytes they are given.
std::size_t dibRowBytes(std::int32_t width, std::uint32_t bitsPerPixel) {
  // A negative width counts as 0, and the 64-bit product cannot overflow for a large width.
  const std::uint64_t bits = static_cast<std::uint64_t>(width < 0 ? 0 : width) * bitsPerPixel;
  // Rounds up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes.
  return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

std::optional<dibLayout> readDibLayout(byteView data) {
  const auto headerSize = readU32(data, 0);
  if (!headerSize) return std::nullopt;
  dibLayout layout;
  layout.headerSize = *headerSize;
  std::uint32_t colorsUsed = 0;
  if (layout.headerSize >= infoHeaderSize && layout.headerSize <= 4096) {
    if (!fitsIn(data.size(), 0, layout.headerSize)) return std::nullopt;
    layout.width = static_cast<std::int32_t>(loadU32(&data[4]));
    layout.height = static_cast<std::int32_t>(loadU32(&data[8]));
    layout.bitsPerPixel = loadU16(&data[14]);
    layout.compression = loadU32(&data[16]);
    // Only the low 16 bits count, which keeps the table below 65536 entries and the offset
    // computed from it small.
    colorsUsed = loadU32(&data[32]) & 0xFFFF;
  } else if (layout.headerSize == coreHeaderSize) {
    if (!fitsIn(data.size(), 0, coreHeaderSize)) return std::nullopt;
    layout.width = loadU16(&data[4]);
    layout.height = loadU16(&data[6]);
    layout.bitsPerPixel = loadU16(&data[10]);
    // The core header has no compression or colours-used field, so both stay 0 and the depth alone
    // sets the table length.
    layout.colorEntrySize = 3;
  } else {
    return std::nullopt;
  }
  const std::uint16_t bits = layout.bitsPerPixel;
  if (layout.width < 0 || layout.height < 0 ||
      !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
    return std::nullopt;
  if (!(layout.compression == 0 || (layout.compression == 1 && bits == 8) ||
        (layout.compression == 2 && bits == 4)))
    return std::nullopt;
  // A count of 0 means the full table for an indexed depth and no table for 16, 24 or 32 bits.
  layout.colorCount = colorsUsed != 0 ? colorsUsed : bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // With a 40-byte header and 256 colours the rows start at 40 + 256 * 4 = 1064; with a core
  // header at 12 + 256 * 3 = 780.
  layout.bitsOffset = layout.headerSize + std::size_t{layout.colorCount} * layout.colorEntrySize;
  layout.rowBytes = dibRowBytes(layout.width, bits);
  // Dividing the limit avoids overflow in the product below; the height test comes first because a
  // height of 0 is accepted and must not become the divisor.
  if (layout.height != 0 && layout.rowBytes > largestPixelBlock / static_cast<std::size_t>(layout.height))
    return std::nullopt;
  layout.pixelBytes = layout.rowBytes * static_cast<std::size_t>(layout.height);
  // The length of compressed rows is unknown until they are decoded, so only one two-byte code is
  // required here.
  const std::size_t storedBytes = layout.compression == 0 ? layout.pixelBytes : 2; // one code at least
  if (!fitsIn(data.size(), layout.bitsOffset, storedBytes)) return std::nullopt;
  layout.dataBytes = layout.compression == 0 ? layout.bitsOffset + layout.pixelBytes : data.size();
  return layout;
}

// Rounds up to the next supported depth: 2 gives 4, 16 and 32 give 24, and 0 or less gives 1.
std::uint16_t dibBitsForDepth(std::int32_t depth) {
  return depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
}

std::array<std::uint8_t, infoHeaderSize> dibInitHeader(std::int32_t width, std::int32_t height,
                                                       std::int32_t depth) {
  // Starts zeroed, so compression and colours used stay 0, which readDibLayout takes as
  // uncompressed with the depth's full colour table.
  std::array<std::uint8_t, infoHeaderSize> header{};
  const std::uint16_t bits = dibBitsForDepth(depth);
  storeU32(&header[0], infoHeaderSize);
  storeU32(&header[4], static_cast<std::uint32_t>(width));
  storeU32(&header[8], static_cast<std::uint32_t>(height));
  storeU16(&header[12], 1);
  storeU16(&header[14], bits);
  storeU32(&header[20], static_cast<std::uint32_t>(dibRowBytes(width, bits) *
                                                   static_cast<std::size_t>(std::max(height, 0))));
  return header;
}

std::optional<std::vector<std::uint8_t>> writeBmpImage(byteView dib) {
  const auto layout = readDibLayout(dib);
  // The file size field has 32 bits, so the data plus the 14 header bytes must fit in it.
  if (!layout || dib.size() > 0xFFFFFFFFu - bmpFileHeaderSize) return std::nullopt;
  std::vector<std::uint8_t> image;
  image.reserve(bmpFileHeaderSize + dib.size());
  image.push_back('B');
  image.push_back('M');
  appendU32(image, static_cast<std::uint32_t>(bmpFileHeaderSize + dib.size()));
  appendU32(image, 0);
  // For a 40-byte header with 256 colours this is 14 + 1064 = 1078, counted from the start of the
  // file.
  appendU32(image, static_cast<std::uint32_t>(bmpFileHeaderSize + layout->bitsOffset));
  image.insert(image.end(), dib.begin(), dib.end());
  return image;
}

namespace {

parsedPicture refused() {
  return {{6101, {}}, {}};
}

// Takes ownership of the bytes and hands them on only once readDibLayout accepts them; otherwise
// the result carries the error and no data.
parsedPicture checkedPicture(std::vector<std::uint8_t> dib) {
  if (!readDibLayout(dib)) return refused();
  return {{}, std::move(dib)};
}

} // namespace

// Past the two letters, the BMP file header is dropped unread: sizes and offsets are worked out
// again from the bitmap's own header.
parsedPicture readPictureImage(byteView image) {
  if (image.size() < bmpFileHeaderSize) return refused();
  if (image[0] == 'B' && image[1] == 'M')
    return checkedPicture({image.begin() + bmpFileHeaderSize, image.end()});
  // An icon file: directory header {0, 1, count}, then 16-byte entries {width u8, height u8,
  // colours u8, reserved u8, planes u16, bits u16, size u32, offset u32}.
  if (loadU16(&image[0]) != 0 || loadU16(&image[2]) != 1 || !fitsIn(image.size(), 6, 16) ||
      loadU16(&image[4]) == 0)
    return refused();
  // The first entry starts at byte 6, so its size field is at 6 + 8 and its offset field at 6 +
  // 12.
  const std::uint32_t size = loadU32(&image[14]);
  const std::uint32_t offset = loadU32(&image[18]);
  // At least 40 bytes are needed because the height at byte 8 is read and overwritten below.
  if (!fitsIn(image.size(), offset, size) || size < infoHeaderSize) return refused();
  std::vector<std::uint8_t> dib(image.begin() + offset, image.begin() + offset + size);
  // A core header keeps its height elsewhere, so patching byte 8 would damage it.
  if (loadU32(dib.data()) < infoHeaderSize) return refused();
  // The stored height counts the colour image and its mask; keep only the image.
  const std::uint32_t entryHeight = image[7];
  const std::uint32_t storedHeight = loadU32(&dib[8]);
  // An entry height of 0 stands for 256, which a byte cannot hold, so half the stored height is
  // used: 512 gives 256.
  storeU32(&dib[8], entryHeight != 0 ? entryHeight : storedHeight / 2);
  return checkedPicture(std::move(dib));
}

std::uint32_t dibReadPixel(const dibLayout& layout, const std::uint8_t* rows, std::int32_t x,
                           std::int32_t y) {
  // Rows are stored bottom-up: with height 10, y = 0 reads stored row 9. Nothing here checks x or
  // y, so the caller must keep them inside the bitmap; rows points at the first pixel row, not at
  // the header.
  const std::uint8_t* row = rows + layout.rowBytes * static_cast<std::size_t>(layout.height - 1 - y);
  const auto ux = static_cast<std::size_t>(x);
  switch (layout.bitsPerPixel) {
  case 1:
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
    return (row[ux / 8] >> (7 - ux % 8)) & 1;
  case 4:
    return ux % 2 == 0 ? row[ux / 2] >> 4 : row[ux / 2] & 0xF;
  case 8:
    return row[ux];
  case 16:
    return loadU16(row + 2 * ux);
  case 24:
    return row[3 * ux] | row[3 * ux + 1] << 8 | row[3 * ux + 2] << 16;
  default: // 32
    return row[4 * ux] | row[4 * ux + 1] << 8 | row[4 * ux + 2] << 16;
  }
}

bgr dibTableColor(const dibLayout& layout, byteView dib, std::uint32_t index) {
  if (index >= layout.colorCount) return {};
  const std::size_t at = layout.headerSize + std::size_t{index} * layout.colorEntrySize;
  // Three bytes suffice for either entry size, since the fourth byte of an info entry is not read.
  if (!fitsIn(dib.size(), at, 3)) return {};
  return {dib[at], dib[at + 1], dib[at + 2]};
}

} // namespace cvx::gui
