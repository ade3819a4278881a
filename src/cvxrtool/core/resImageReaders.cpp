/*
 * Puts file headers in front of a resource's bytes, which are copied unchanged apart from a
 * cursor's hot spot. Icons and cursors share one path: imageFormat reads the bitmap header and
 * iconFile writes a directory with a single entry from it. Bitmaps take their own path, because
 * their file header must say where the pixels begin, and that depends on the header size and the
 * colour table.
 */
#include "cvxrtool/core/resImageReaders.h"

#include "cvxrtool/core/resBytes.h"
#include "resFormat/littleEndianOutput.h"

namespace cvx::rtool {

namespace {

using resformat::putU16;
using resformat::putU32;

constexpr std::uint64_t readerInfoHeaderBytes = 40;
constexpr std::uint32_t readerBmpHeaderBytes = 14;
constexpr std::uint32_t readerIcoHeaderBytes = 22;
constexpr std::uint32_t coreHeaderBytes = 12;
constexpr std::uint32_t bitFieldsCompression = 3;

// Width, height of one of the two planes, colour count and format of an image's bitmap header.
struct ImageFormat {
  std::uint8_t width, height, colourCount;
  std::uint16_t planes, bitCount;
};

std::optional<ImageFormat> imageFormat(const ResBytes& in, std::uint64_t header) {
  if (!in.has(header, readerInfoHeaderBytes)) return std::nullopt;
  std::uint16_t bitCount = in.u16(header + 14);
  // 4 bits give 1 << 4 = 16 colours. At 8 bits the count would be 256, which a byte cannot hold,
  // so from there on it is 0.
  std::uint8_t colours = bitCount >= 1 && bitCount < 8 ? static_cast<std::uint8_t>(1u << bitCount) : 0;
  // The casts keep the low byte, so a width of 256 becomes 0, the icon directory's way of writing
  // 256. The stored height spans the colour plane and the mask together: 64 gives 32.
  return ImageFormat{static_cast<std::uint8_t>(in.u32(header + 4)),
                     static_cast<std::uint8_t>(in.u32(header + 8) / 2), colours, in.u16(header + 12),
                     bitCount};
}

std::vector<std::uint8_t> iconFile(std::uint16_t type, const ImageFormat& format, std::uint16_t second,
                                   std::uint16_t third, std::span<const std::uint8_t> image) {
  std::vector<std::uint8_t> file;
  putU16(file, 0);
  putU16(file, type);
  putU16(file, 1);
  file.push_back(format.width);
  file.push_back(format.height);
  file.push_back(format.colourCount);
  file.push_back(0);
  putU16(file, second);
  putU16(file, third);
  putU32(file, static_cast<std::uint32_t>(image.size()));
  // The directory header takes 6 bytes and its one entry 16, so the image starts at 22, where the
  // insert below puts it.
  putU32(file, readerIcoHeaderBytes);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

} // namespace

std::optional<std::vector<std::uint8_t>> res_get_icon(std::span<const std::uint8_t> resource) {
  ResBytes in(resource);
  std::optional<ImageFormat> format = imageFormat(in, 0);
  if (!format) return std::nullopt;
  return iconFile(1, *format, format->planes, format->bitCount, resource);
}

std::optional<std::vector<std::uint8_t>> res_get_cursor(std::span<const std::uint8_t> resource) {
  constexpr std::uint64_t hotSpotBytes = 4;
  ResBytes in(resource);
  // Success here means the resource reaches past the hot spot, so the two hot spot reads below
  // need no check of their own.
  std::optional<ImageFormat> format = imageFormat(in, hotSpotBytes);
  if (!format) return std::nullopt;
  return iconFile(2, *format, in.u16(0), in.u16(2), resource.subspan(hotSpotBytes));
}

std::optional<std::vector<std::uint8_t>> res_get_bitmap(std::span<const std::uint8_t> resource) {
  ResBytes in(resource);
  // The 4-byte test must come before the read of the header size. A core header lays out its
  // fields differently, so the offsets used below would not fit it.
  if (!in.has(0, 4) || in.u32(0) == coreHeaderBytes || !in.has(0, readerInfoHeaderBytes)) return std::nullopt;
  std::uint32_t headerSize = in.u32(0);
  std::uint16_t bitCount = in.u16(14);
  std::uint32_t coloursUsed = in.u32(32);
  // Up to 8 bits per pixel a colour table follows (the used colours, else all); above 8 bits
  // only the three masks of a bit-field bitmap with the 40-byte header.
  std::uint64_t tableBytes = 0;
  // With 4 bits and no used-colour count the table has 16 entries of 4 bytes, 64 in all. The
  // product is taken in 64 bits so that a huge colour count cannot wrap and slip past the length
  // check.
  if (bitCount <= 8)
    tableBytes = 4 * std::uint64_t{coloursUsed != 0 ? coloursUsed : 1u << bitCount};
  else if (in.u32(16) == bitFieldsCompression && headerSize == readerInfoHeaderBytes)
    tableBytes = 12;
  if (!in.has(0, headerSize) || !in.has(headerSize, tableBytes)) return std::nullopt;
  std::vector<std::uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  putU32(file, static_cast<std::uint32_t>(readerBmpHeaderBytes + resource.size()));
  putU16(file, 0);
  putU16(file, 0);
  // For a 40-byte header and a 64-byte table the pixels start at 14 + 40 + 64 = 118.
  putU32(file, static_cast<std::uint32_t>(readerBmpHeaderBytes + headerSize + tableBytes));
  file.insert(file.end(), resource.begin(), resource.end());
  return file;
}

} // namespace cvx::rtool
