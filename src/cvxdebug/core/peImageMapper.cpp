// Mapping a PE image into a sparse image (see peImageMapper.h). The headers are read by
// src/peFormat (peHeaders.h). CVXMAP: {u32 count, u32 name-area size, u32 entries offset, u32 names
// offset}, entries {u32 address relative to the image base, u32 name offset}, names with their NULs.
#include "cvxdebug/core/peImageMapper.h"

#include "peFormat/peHeaders.h"

#include <algorithm>
#include <cstring>

namespace cvx::debug {

namespace {

// Lays the bytes of a PE file out in memory at the image base and collects the names of a CVXMAP
// section on the way. mapPeImage checks the header values before it copies anything, then takes
// the sections in table order, checking each one before placing it. Bad headers or sections end
// the mapping with peMapError, while a damaged symbol map only yields fewer names. fileView does
// the bounds checks for both the whole file and the symbol map.
constexpr std::uint32_t largestImage = 0x10000000;
constexpr std::uint32_t codeSection = peformat::sectionFlags::code;

struct fileView {
  const std::vector<std::uint8_t>& bytes;
  // Comparing length with what is left after at, instead of adding the two, keeps a huge length
  // from wrapping past the check. A zero length at the very end holds.
  bool holds(std::uint64_t at, std::uint64_t length) const {
    return at <= bytes.size() && length <= bytes.size() - at;
  }
  std::uint32_t u32(std::uint64_t at) const {
    if (!holds(at, 4)) throw peMapError("the image is truncated");
    // Little-endian. The top byte is widened to unsigned before its shift, since a byte of 0x80 or
    // more would otherwise reach the sign bit of an int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  }
};

// The symbol map; a damaged one names nothing beyond what holds together.
void readSymbolMap(const std::vector<std::uint8_t>& section, std::uint32_t imageBase, mappedPeImage& image) {
  fileView map{section};
  if (!map.holds(0, 16)) return;
  std::uint32_t count = map.u32(0), entries = map.u32(8), names = map.u32(12);
  // The 64-bit offset cannot wrap, so an inflated count ends the loop at the first entry outside
  // the section.
  for (std::uint32_t i = 0; i < count && map.holds(entries + 8ull * i, 8); ++i) {
    std::uint32_t address = map.u32(entries + 8ull * i);
    std::uint64_t name = std::uint64_t{names} + map.u32(entries + 8ull * i + 4);
    if (name >= section.size()) continue;
    // A name without its NUL runs to the end of the section. Each byte becomes one UTF-16 unit,
    // and emplace keeps the first name when an address occurs twice.
    auto end = std::find(section.begin() + static_cast<std::ptrdiff_t>(name), section.end(), 0);
    // Entries hold addresses relative to the image base.
    image.symbols.emplace(imageBase + address,
                          std::u16string(section.begin() + static_cast<std::ptrdiff_t>(name), end));
  }
}

} // namespace

mappedPeImage mapPeImage(const std::vector<std::uint8_t>& bytes) {
  fileView file{bytes};
  peformat::PeHeaders headers;
  if (peformat::peHeaderFault fault = peformat::readPeHeaders(bytes, headers);
      fault != peformat::peHeaderFault::none)
    throw peMapError(peformat::peHeaderFaultText(fault));
  std::uint16_t sections = headers.file.sectionCount;
  mappedPeImage image;
  image.imageBase = headers.optional.imageBase;
  image.sizeOfImage = headers.optional.sizeOfImage;
  std::uint32_t sizeOfHeaders = headers.optional.sizeOfHeaders;
  // The sum is taken in 64 bits so that an image may end exactly at 4 GB: base 0xF0000000 with
  // size 0x10000000 passes, one byte more throws.
  if (image.sizeOfImage == 0 || image.sizeOfImage > largestImage ||
      std::uint64_t{image.imageBase} + image.sizeOfImage > 0x100000000ull)
    throw peMapError("the size of image is out of range");
  if (sizeOfHeaders > image.sizeOfImage || !file.holds(0, sizeOfHeaders))
    throw peMapError("the headers do not fit");
  if (!headers.holdsSectionTable(bytes)) throw peMapError("the section table is truncated");

  image.memory.place(image.imageBase, bytes.data(), sizeOfHeaders);
  for (std::uint16_t i = 0; i < sections; ++i) {
    const peformat::SectionHeader section = headers.section(bytes, i);
    std::uint32_t virtualSize = section.virtualSize, address = section.virtualAddress;
    std::uint32_t rawSize = section.rawSize, rawPointer = section.rawData, flags = section.characteristics;
    // The address is compared first, so the subtractions cannot go below zero. Both sizes must
    // fit, because the larger one is mapped below.
    if (address > image.sizeOfImage || virtualSize > image.sizeOfImage - address ||
        rawSize > image.sizeOfImage - address)
      throw peMapError("a section lies outside the size of image");
    if (rawSize && !file.holds(rawPointer, rawSize))
      throw peMapError("a section's data lies outside the file");
    // Reserving before placing gives the part beyond the raw data its zero pages: virtual size
    // 0x1800 with raw size 0x200 at a page boundary makes two pages, of which only the first 0x200
    // bytes come from the file.
    image.memory.reserve(image.imageBase + address, std::max(virtualSize, rawSize));
    if (rawSize) image.memory.place(image.imageBase + address, bytes.data() + rawPointer, rawSize);
    if ((flags & codeSection) && image.codeStart == 0) {
      image.codeStart = image.imageBase + address;
      image.codeSize = std::max(virtualSize, rawSize);
    }
    if (section.shortName() == "CVXMAP") {
      image.hasCvxMap = true;
      readSymbolMap(
          std::vector<std::uint8_t>(bytes.begin() + rawPointer, bytes.begin() + rawPointer + rawSize),
          image.imageBase, image);
    }
  }
  return image;
}

} // namespace cvx::debug
