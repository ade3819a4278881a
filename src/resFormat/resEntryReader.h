// Reads the header of one entry of a compiled resource file held in memory.
//
// 32-bit form (after a lead entry of 32 bytes {0, 32, 0xFFFF 0, 0xFFFF 0, zeros}):
//   u32 DataSize, u32 HeaderSize, type, name, zeros to a multiple of 4 from the entry start,
//   u32 DataVersion, u16 MemoryFlags, u16 LanguageId, u32 Version, u32 Characteristics, then
//   the data and zeros to a multiple of 4. A type or name is 0xFFFF and a u16 ordinal, or a
//   NUL-terminated UTF-16 text.
// 16-bit form (no lead entry): type, name (0xFF and a u16 ordinal, or a NUL-terminated 8-bit
//   text), u16 MemoryFlags, u32 DataSize, then the data, unpadded.
// Every read is checked against the bytes given; the data itself is left to the caller.
#pragma once

#include "resFormat/resourceIdentifier.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace cvx::resformat {

constexpr std::uint64_t leadEntryBytes = 32;

// Whether the bytes open with the lead entry of the 32-bit form, exactly as written.
bool startsWithLeadEntry(std::span<const std::uint8_t> file);

struct ResEntryHeader {
  std::uint64_t start = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t headerSize = 0; // as stored (32-bit form); the fields' own length in the 16-bit form
  ResourceIdentifier type;
  ResourceIdentifier name;
  std::uint16_t memoryFlags = 0;
  std::uint16_t language = 0;
  std::uint64_t dataOffset = 0; // just after the header's last field

  // Where the next 32-bit entry starts when the data lies at `dataOffset`.
  std::uint64_t nextWideEntry() const { return (dataOffset + dataSize + 3) & ~std::uint64_t{3}; }
};

enum class ResHeaderRead {
  ok,
  truncated,         // a field reaches past the end of the bytes
  identifierTooLong, // a type or name text is longer than the caller allows
};

constexpr std::size_t anyIdentifierLength = std::numeric_limits<std::size_t>::max();

ResHeaderRead readWideEntryHeader(std::span<const std::uint8_t> file, std::uint64_t start,
                                  ResEntryHeader& entry, std::size_t longestIdentifier = anyIdentifierLength);
ResHeaderRead readNarrowEntryHeader(std::span<const std::uint8_t> file, std::uint64_t start,
                                    ResEntryHeader& entry,
                                    std::size_t longestIdentifier = anyIdentifierLength);

} // namespace cvx::resformat
