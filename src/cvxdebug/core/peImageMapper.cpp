// Mapping a PE image into a sparse image (see peImageMapper.h). Layout read: "MZ", the PE header
// offset at 0x3C; "PE\0\0"; file header {machine 0x14C, sections, ..., optional header size}; the
// optional header {magic 0x10B, ..., image base at 28, size of image at 56, size of headers at 60};
// 40-byte section headers. CVXMAP: {u32 count, u32 name-area size, u32 entries offset, u32 names
// offset}, entries {u32 address relative to the image base, u32 name offset}, names with their NULs.
#include "cvxdebug/core/peImageMapper.h"

#include <algorithm>
#include <cstring>

namespace cvx::debug {

namespace {

constexpr std::uint32_t largestImage = 0x10000000;
constexpr std::uint32_t codeSection = 0x20;

struct fileView {
  const std::vector<std::uint8_t>& bytes;
  bool holds(std::uint64_t at, std::uint64_t length) const {
    return at <= bytes.size() && length <= bytes.size() - at;
  }
  std::uint32_t u32(std::uint64_t at) const {
    if (!holds(at, 4)) throw peMapError("the image is truncated");
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  }
  std::uint16_t u16(std::uint64_t at) const {
    if (!holds(at, 2)) throw peMapError("the image is truncated");
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  }
};

// The symbol map; a damaged one names nothing beyond what holds together.
void readSymbolMap(const std::vector<std::uint8_t>& section, std::uint32_t imageBase, mappedPeImage& image) {
  fileView map{section};
  if (!map.holds(0, 16)) return;
  std::uint32_t count = map.u32(0), entries = map.u32(8), names = map.u32(12);
  for (std::uint32_t i = 0; i < count && map.holds(entries + 8ull * i, 8); ++i) {
    std::uint32_t address = map.u32(entries + 8ull * i);
    std::uint64_t name = std::uint64_t{names} + map.u32(entries + 8ull * i + 4);
    if (name >= section.size()) continue;
    auto end = std::find(section.begin() + static_cast<std::ptrdiff_t>(name), section.end(), 0);
    // Entries hold addresses relative to the image base.
    image.symbols.emplace(imageBase + address,
                          std::u16string(section.begin() + static_cast<std::ptrdiff_t>(name), end));
  }
}

} // namespace

mappedPeImage mapPeImage(const std::vector<std::uint8_t>& bytes) {
  fileView file{bytes};
  if (!file.holds(0, 0x40) || bytes[0] != 'M' || bytes[1] != 'Z') throw peMapError("not an executable image");
  std::uint32_t pe = file.u32(0x3C);
  if (!file.holds(pe, 24) || std::memcmp(&bytes[pe], "PE\0\0", 4) != 0) throw peMapError("not a PE image");
  if (file.u16(pe + 4) != 0x014C) throw peMapError("not an i386 image");
  std::uint16_t sections = file.u16(pe + 6);
  std::uint16_t optionalSize = file.u16(pe + 20);
  std::uint64_t optional = pe + 24;
  if (optionalSize < 96 || !file.holds(optional, optionalSize) || file.u16(optional) != 0x010B)
    throw peMapError("the optional header is not that of a 32-bit image");
  mappedPeImage image;
  image.imageBase = file.u32(optional + 28);
  image.sizeOfImage = file.u32(optional + 56);
  std::uint32_t sizeOfHeaders = file.u32(optional + 60);
  if (image.sizeOfImage == 0 || image.sizeOfImage > largestImage ||
      std::uint64_t{image.imageBase} + image.sizeOfImage > 0x100000000ull)
    throw peMapError("the size of image is out of range");
  if (sizeOfHeaders > image.sizeOfImage || !file.holds(0, sizeOfHeaders))
    throw peMapError("the headers do not fit");
  std::uint64_t table = optional + optionalSize;
  if (!file.holds(table, 40ull * sections)) throw peMapError("the section table is truncated");

  image.memory.place(image.imageBase, bytes.data(), sizeOfHeaders);
  for (std::uint16_t i = 0; i < sections; ++i) {
    std::uint64_t at = table + 40ull * i;
    std::uint32_t virtualSize = file.u32(at + 8), address = file.u32(at + 12);
    std::uint32_t rawSize = file.u32(at + 16), rawPointer = file.u32(at + 20), flags = file.u32(at + 36);
    if (address > image.sizeOfImage || virtualSize > image.sizeOfImage - address ||
        rawSize > image.sizeOfImage - address)
      throw peMapError("a section lies outside the size of image");
    if (rawSize && !file.holds(rawPointer, rawSize))
      throw peMapError("a section's data lies outside the file");
    image.memory.reserve(image.imageBase + address, std::max(virtualSize, rawSize));
    if (rawSize) image.memory.place(image.imageBase + address, bytes.data() + rawPointer, rawSize);
    if ((flags & codeSection) && image.codeStart == 0) {
      image.codeStart = image.imageBase + address;
      image.codeSize = std::max(virtualSize, rawSize);
    }
    char name[9] = {};
    std::memcpy(name, &bytes[at], 8);
    if (std::strcmp(name, "CVXMAP") == 0) {
      image.hasCvxMap = true;
      readSymbolMap(
          std::vector<std::uint8_t>(bytes.begin() + rawPointer, bytes.begin() + rawPointer + rawSize),
          image.imageBase, image);
    }
  }
  return image;
}

} // namespace cvx::debug
