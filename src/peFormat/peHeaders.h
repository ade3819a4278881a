// The headers of a 32-bit i386 PE image in a file's bytes (peLayout.h): the DOS header's pointer
// followed to "PE\0\0", the COFF file header, the PE32 optional header's fixed part and its data
// directories, and where the section table lies. Every field is checked to lie within the bytes
// before it is read. The optional header and debug directory entries as records, decoded from and
// encoded into their bytes.
#pragma once

#include "peFormat/coffRecords.h"
#include "peFormat/peLayout.h"

#include <cstdint>
#include <span>

namespace cvx::peformat {

// Why bytes are not the headers of an image this tool-chain reads, in the order of the checks.
enum class peHeaderFault {
  none,
  notExecutable, // shorter than a DOS header, or no "MZ"
  notPe,         // no "PE\0\0" where the DOS header points, or no room for the file header
  notI386,       // the machine is not i386
  notPe32,       // the optional header is shorter than its fixed part, truncated or not PE32
};

// The message a reader gives for the fault ("not a PE image", ...); empty for none.
const char* peHeaderFaultText(peHeaderFault fault);

// The fixed part of the PE32 optional header, up to its data directories.
struct OptionalHeader32 {
  std::uint16_t magic = optionalHeader::pe32Magic;
  std::uint8_t linkerMajor = 0, linkerMinor = 0;
  std::uint32_t codeSize = 0, initialisedDataSize = 0, uninitialisedDataSize = 0;
  std::uint32_t entry = 0;
  std::uint32_t codeBase = 0, dataBase = 0;
  std::uint32_t imageBase = 0;
  std::uint32_t sectionAlignment = 0, fileAlignment = 0;
  std::uint16_t systemMajor = 0, systemMinor = 0, imageMajor = 0, imageMinor = 0, subsystemMajor = 0,
                subsystemMinor = 0;
  std::uint32_t reserved = 0;
  std::uint32_t sizeOfImage = 0;
  std::uint32_t sizeOfHeaders = 0;
  std::uint32_t checkSum = 0;
  std::uint16_t subsystem = 0, dllFlags = 0;
  std::uint32_t stackReserve = 0, stackCommit = 0, heapReserve = 0, heapCommit = 0, loaderFlags = 0;
  std::uint32_t directoryCount = 0; // as stated: not checked against the header's size

  static OptionalHeader32 decode(std::span<const std::uint8_t, optionalHeader::fixedPartSize> bytes);
  std::array<std::uint8_t, optionalHeader::fixedPartSize> encode() const;
};

// One entry of the debug directory.
struct DebugDirectoryEntry {
  std::uint32_t flags = 0, timeStamp = 0;
  std::uint16_t majorVersion = 0, minorVersion = 0;
  std::uint32_t type = 0, dataSize = 0, dataAddress = 0, dataOffset = 0;

  static DebugDirectoryEntry decode(std::span<const std::uint8_t, debugDirectoryEntry::size> bytes);
  std::array<std::uint8_t, debugDirectoryEntry::size> encode() const;
};

struct PeHeaders {
  CoffFileHeader file;
  OptionalHeader32 optional;
  std::uint64_t optionalHeader = 0; // offsets in the bytes
  std::uint64_t sectionTable = 0;

  // Directory `index` ({relative address, size}) read from `image`, when the header states it
  // and its 8 bytes lie within the optional header; false otherwise.
  bool directory(std::span<const std::uint8_t> image, unsigned index, std::uint32_t& address,
                 std::uint32_t& size) const;
  // Whether the whole section table lies within `image`, and section header `index` of it (the
  // table checked to fit first).
  bool holdsSectionTable(std::span<const std::uint8_t> image) const;
  SectionHeader section(std::span<const std::uint8_t> image, std::uint16_t index) const;
};

// Reads and checks the headers at the start of `image` into `headers`; the first fault found
// (none when they are sound). The section table is not checked to fit.
peHeaderFault readPeHeaders(std::span<const std::uint8_t> image, PeHeaders& headers);

} // namespace cvx::peformat
