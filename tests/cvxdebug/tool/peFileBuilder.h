// Writes a small i386 PE image file by hand: DOS header, PE header, a 32-bit optional header with
// its debug directory, and the sections given, one after another in 4 KB pages from 0x1000 on
// (or at the address a section names).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cvx::debug::testing {

struct peSection {
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint32_t flags = 0x40000040; // initialised data, readable
  std::uint32_t rva = 0;            // 0: the next free page
};

inline constexpr std::uint32_t testImageBase = 0x00400000;
inline constexpr std::uint32_t codeFlags = 0x60000020;

inline std::vector<std::uint8_t> buildPeFile(const std::vector<peSection>& sections,
                                             std::uint32_t debugDirectorySize = 28) {
  std::vector<std::uint8_t> file(0x400, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    file[at] = std::uint8_t(v), file[at + 1] = std::uint8_t(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  file[0] = 'M', file[1] = 'Z';
  const std::size_t pe = 0x80, optional = pe + 24, table = pe + 248;
  put32(0x3C, pe);
  std::memcpy(&file[pe], "PE\0\0", 4);
  put16(pe + 4, 0x14C);
  put16(pe + 6, static_cast<std::uint32_t>(sections.size()));
  put16(pe + 20, 224);
  put16(pe + 22, 0x102);
  put16(optional, 0x10B);
  put32(optional + 28, testImageBase);
  put32(optional + 32, 0x1000);
  put32(optional + 36, 0x200);
  // Each section at the next free page unless it names its own address.
  std::vector<std::uint32_t> addresses;
  std::uint32_t sizeOfImage = 0x1000;
  for (const peSection& s : sections) {
    addresses.push_back(s.rva ? s.rva : sizeOfImage);
    std::uint32_t pages = (static_cast<std::uint32_t>(s.data.size()) + 0xFFF) & ~0xFFFu;
    sizeOfImage =
        std::max<std::uint32_t>(sizeOfImage, addresses.back() + std::max<std::uint32_t>(pages, 0x1000));
  }
  put32(optional + 56, sizeOfImage);
  put32(optional + 60, 0x400);
  put32(optional + 92, 16);
  put32(optional + 148, debugDirectorySize);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::size_t at = table + 40 * i;
    std::memcpy(&file[at], sections[i].name.data(), std::min<std::size_t>(8, sections[i].name.size()));
    std::uint32_t rawSize = static_cast<std::uint32_t>((sections[i].data.size() + 0x1FF) & ~0x1FFu);
    put32(at + 8, static_cast<std::uint32_t>(sections[i].data.size()));
    put32(at + 12, addresses[i]);
    put32(at + 16, rawSize);
    put32(at + 20, static_cast<std::uint32_t>(file.size()));
    put32(at + 36, sections[i].flags);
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
  byteWriter& wide(std::u16string_view text) {
    for (char16_t c : text) u16(c);
    return u16(0);
  }
  byteWriter& raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  byteWriter& pad4() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
};

} // namespace cvx::debug::testing
