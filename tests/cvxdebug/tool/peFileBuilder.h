// Writes a small i386 PE image file with the format library's records: DOS header, PE header, a
// 32-bit optional header with its debug directory, and the sections given, one after another in
// 4 KB pages from 0x1000 on (or at the address a section names).
#pragma once

#include "peFormat/byteFields.h"
#include "peFormat/peHeaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cvx::debug::testing {

// Builds the bytes of a small PE image in memory. buildPeFile goes over the sections twice: the
// first pass fixes their addresses and the image size, which the optional header needs, and the
// second writes their table entries and appends their raw data behind the 0x400-byte header area.
// byteWriter makes section contents, and its methods return the writer so that fields chain in
// layout order. A caller that names section addresses must keep the sections from overlapping.
struct peSection {
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint32_t flags = peformat::sectionFlags::readOnlyData;
  std::uint32_t rva = 0; // 0: the next free page
};

inline constexpr std::uint32_t testImageBase = 0x00400000;
inline constexpr std::uint32_t codeFlags = peformat::sectionFlags::codeSection;

inline std::vector<std::uint8_t> buildPeFile(const std::vector<peSection>& sections,
                                             std::uint32_t debugDirectorySize = 28) {
  using namespace peformat;
  std::vector<std::uint8_t> file(0x400, 0);
  auto place = [&](std::size_t at, const auto& bytes) { std::copy(bytes.begin(), bytes.end(), &file[at]); };
  file[0] = 'M', file[1] = 'Z';
  const std::size_t pe = 0x80, optionalAt = pe + peSignatureSize + fileHeader::size,
                    table = optionalAt + optionalHeader::fullSize;
  storeU32(&file[dosHeader::newHeaderOffset], pe);
  storeU32(&file[pe], peSignature);
  CoffFileHeader header;
  header.sectionCount = static_cast<std::uint16_t>(sections.size());
  // Readers find the section table by adding this size to the optional header's start, so it must
  // agree with the offset in table.
  header.optionalHeaderSize = optionalHeader::fullSize;
  header.flags = fileFlags::executable | fileFlags::machine32Bit;
  place(pe + peSignatureSize, header.encode());
  // Each section at the next free page unless it names its own address.
  std::vector<std::uint32_t> addresses;
  std::uint32_t sizeOfImage = 0x1000;
  for (const peSection& s : sections) {
    addresses.push_back(s.rva ? s.rva : sizeOfImage);
    std::uint32_t pages = (static_cast<std::uint32_t>(s.data.size()) + 0xFFF) & ~0xFFFu;
    // Even an empty section takes one page, and 0x1001 bytes take 0x2000. The maximum keeps a low
    // named address from pulling the next free page back.
    sizeOfImage =
        std::max<std::uint32_t>(sizeOfImage, addresses.back() + std::max<std::uint32_t>(pages, 0x1000));
  }
  OptionalHeader32 optional;
  optional.imageBase = testImageBase;
  optional.sectionAlignment = 0x1000;
  optional.fileAlignment = 0x200;
  optional.sizeOfImage = sizeOfImage;
  optional.sizeOfHeaders = 0x400;
  optional.directoryCount = optionalHeader::standardDirectoryCount;
  place(optionalAt, optional.encode());
  // A directory entry is an address and then a size, so the 4 reaches the size.
  storeU32(&file[optionalAt + optionalHeader::directories +
                 optionalHeader::directorySize * directoryIndex::debug + 4],
           debugDirectorySize);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::uint32_t rawSize = static_cast<std::uint32_t>((sections[i].data.size() + 0x1FF) & ~0x1FFu);
    SectionHeader entry;
    entry.setName(sections[i].name);
    entry.virtualSize = static_cast<std::uint32_t>(sections[i].data.size());
    entry.virtualAddress = addresses[i];
    entry.rawSize = rawSize;
    // The data is appended below, so the present file size is its offset: 0x400 for the first
    // section, and a multiple of 0x200 after it because rawSize is rounded up.
    entry.rawData = static_cast<std::uint32_t>(file.size());
    entry.characteristics = sections[i].flags;
    place(table + sectionHeader::size * i, entry.encode());
    std::vector<std::uint8_t> data = sections[i].data;
    data.resize(rawSize);
    file.insert(file.end(), data.begin(), data.end());
  }
  return file;
}

// Little-endian field writer for section contents.
struct byteWriter {
  std::vector<std::uint8_t> bytes;
  byteWriter& u16(std::uint32_t v) {
    bytes.push_back(std::uint8_t(v)), bytes.push_back(std::uint8_t(v >> 8));
    return *this;
  }
  byteWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Adds a terminating zero unit, so "plain" takes 12 bytes.
  byteWriter& wide(std::u16string_view text) {
    for (char16_t c : text) u16(c);
    return u16(0);
  }
  // Adds neither a length nor a terminator; a caller that needs one appends it.
  byteWriter& raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // Aligns relative to the start of bytes: a length of 9 becomes 12, and 12 stays.
  byteWriter& pad4() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
};

} // namespace cvx::debug::testing
