// Packed device-independent bitmaps (the data of a picture) and the BMP image around them.
//
// A packed bitmap is a header, a colour table and the pixel rows, little-endian. The header is the
// 40-byte info header (size u32 = 40 or a longer version, width i32 at 4, height i32 at 8,
// planes u16 at 12, bits per pixel u16 at 14, compression u32 at 16 (0 none, 1 RLE8, 2 RLE4),
// image size u32 at 20, colours used u32 at 32) or the 12-byte core header (size u32 = 12,
// width u16 at 4, height u16 at 6, planes u16 at 8, bits per pixel u16 at 10). Colour-table entries
// are blue, green, red and a zero byte (info) or blue, green, red (core). Rows are stored bottom-up,
// each padded to a multiple of 4 bytes.
//
// A BMP image is the 14-byte file header ("BM", file size u32 = 14 + data size, two zero words,
// pixel offset u32 = 14 + header size + colour-table size) followed by the packed bitmap.
#pragma once

#include "byteFields.h"
#include "guiError.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t infoHeaderSize = 40;
inline constexpr std::size_t coreHeaderSize = 12;
inline constexpr std::size_t bmpFileHeaderSize = 14;
// The most pixel bytes a picture operation makes (refused above: 6002).
inline constexpr std::size_t largestPixelBlock = std::size_t{128} << 20;

// What the header of a packed bitmap says, checked against the bytes that hold it.
struct dibLayout {
  std::uint32_t headerSize = 0;
  std::int32_t width = 0, height = 0;
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t colorCount = 0;     // entries of the colour table
  std::uint32_t colorEntrySize = 4; // 4 info, 3 core
  std::size_t bitsOffset = 0;       // header + colour table
  std::size_t rowBytes = 0;         // stored row length of the uncompressed rows
  std::size_t pixelBytes = 0;       // rowBytes × height: the rows once expanded
  std::size_t dataBytes = 0;        // the bytes of the whole packed bitmap that were checked
};

// The layout of a packed bitmap of `data`: nothing when the header is neither form, a size is
// negative or absurd, the bit depth is not 1, 4, 8, 16, 24 or 32, the compression does not fit
// the depth, or the header, colour table and rows (compressed: at least one code) do not fit.
std::optional<dibLayout> readDibLayout(byteView data);

// The 40-byte info header the library gives the pictures it makes: depth 1, 4, 8 or 24 from any
// screen depth, image size = stored row length × height.
std::array<std::uint8_t, infoHeaderSize> dibInitHeader(std::int32_t width, std::int32_t height,
                                                       std::int32_t depth);
std::uint16_t dibBitsForDepth(std::int32_t depth);
std::size_t dibRowBytes(std::int32_t width, std::uint32_t bitsPerPixel);

// The BMP image of a packed bitmap; nothing when the bitmap is not valid.
std::optional<std::vector<std::uint8_t>> writeBmpImage(byteView dib);

struct parsedPicture {
  guiError error; // 6101: neither a BMP nor an icon image, or lying data
  std::vector<std::uint8_t> dib;
};
// The packed bitmap inside a BMP image or an icon file: an icon (directory header words 0 and 1)
// gives the image of its first directory entry, taken from the entry's own offset and size, with
// the height set to the entry's height so that the mask is not seen.
parsedPicture readPictureImage(byteView image);

// A colour as blue, green, red.
struct bgr {
  std::uint8_t blue = 0, green = 0, red = 0;
  bool operator==(const bgr&) const = default;
};

// Pixel access to an uncompressed bitmap whose layout was read from the same bytes; (x, y) with
// y counted from the top row. Indexed depths answer the index, 24 and 32 bits the colour in the
// low three bytes (blue lowest), 16 bits the 5-5-5 word.
std::uint32_t dibReadPixel(const dibLayout& layout, const std::uint8_t* rows, std::int32_t x, std::int32_t y);
// The colour of a table index; black for an index the table does not hold.
bgr dibTableColor(const dibLayout& layout, byteView dib, std::uint32_t index);

} // namespace cvx::gui
