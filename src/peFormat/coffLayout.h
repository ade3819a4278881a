// The i386 COFF object format, as objects and the COFF headers of images lay it out. All fields
// are little-endian; offsets count from the start of their record.
//
//   file header     20 bytes  {u16 machine, u16 section count, u32 time stamp, u32 symbol-table
//                             offset, u32 symbol count, u16 optional-header size, u16 flags}
//   section header  40 bytes  {name[8] (or "/n": offset n of the string table), u32 virtual size,
//                             u32 virtual address, u32 raw size, u32 raw-data offset, u32
//                             relocations offset, u32 line-numbers offset, u16 relocation count,
//                             u16 line-number count, u32 characteristics}
//   relocation      10 bytes  {u32 offset in the section, u32 symbol index, u16 type}; with the
//                             overflow flag and count 0xFFFF, the first record holds the count
//                             (itself included)
//   line number      6 bytes  {u32 symbol index (line 0) or code offset, u16 line}
//   symbol          18 bytes  {name[8] or (u32 0, u32 string-table offset), u32 value, i16
//                             section number (1-based), u16 type, u8 storage class, u8 number of
//                             18-byte auxiliary records that follow}; auxiliary records are
//                             18 bytes too (the section and weak-external forms below)
//   string table              u32 size counting itself, then NUL-terminated names
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::peformat {

constexpr std::uint16_t machineI386 = 0x014C;

namespace fileHeader {
constexpr std::size_t size = 20;
constexpr std::size_t machine = 0, sectionCount = 2, timeStamp = 4, symbolTable = 8, symbolCount = 12,
                      optionalHeaderSize = 16, flags = 18;
} // namespace fileHeader

// Flags of the file header.
namespace fileFlags {
constexpr std::uint16_t relocationsStripped = 0x0001, executable = 0x0002, lineNumbersStripped = 0x0004,
                        localSymbolsStripped = 0x0008, machine32Bit = 0x0100, debugStripped = 0x0200,
                        library = 0x2000;
} // namespace fileFlags

namespace sectionHeader {
constexpr std::size_t size = 40;
constexpr std::size_t name = 0, virtualSize = 8, virtualAddress = 12, rawSize = 16, rawData = 20,
                      relocations = 24, lineNumbers = 28, relocationCount = 32, lineNumberCount = 34,
                      characteristics = 36;
constexpr std::size_t nameSize = 8;
} // namespace sectionHeader

// Characteristics of a section.
namespace sectionFlags {
constexpr std::uint32_t noPad = 0x00000008, code = 0x00000020, initialisedData = 0x00000040,
                        uninitialisedData = 0x00000080, info = 0x00000200, remove = 0x00000800,
                        comdat = 0x00001000, relocationOverflow = 0x01000000, discardable = 0x02000000,
                        execute = 0x20000000, read = 0x40000000, write = 0x80000000;
constexpr std::uint32_t shared = 0x10000000;
// Flags of old memory models that a map file still names.
constexpr std::uint32_t farData = 0x00008000, purgeable = 0x00020000, locked = 0x00040000,
                        preload = 0x00080000, notCached = 0x04000000, notPaged = 0x08000000;
// The alignment field: 0 none given, else 2^(code - 1) bytes, 1 to 8192 (codes 1 to 14).
constexpr unsigned alignmentShift = 20;
constexpr std::uint32_t alignmentMask = 0xF;
constexpr std::uint32_t alignmentCode(std::uint32_t characteristics) {
  return (characteristics >> alignmentShift) & alignmentMask;
}
// The alignment field asking for `bytes` (a power of two, 1 to 8192).
constexpr std::uint32_t alignedTo(std::uint32_t bytes) {
  std::uint32_t code = 1;
  while (bytes > 1 && code < 14) bytes >>= 1, ++code;
  return code << alignmentShift;
}
// The kinds of section this tool-chain writes, without an alignment.
constexpr std::uint32_t codeSection = code | execute | read;            // 0x60000020
constexpr std::uint32_t readOnlyData = initialisedData | read;          // 0x40000040
constexpr std::uint32_t readWriteData = initialisedData | read | write; // 0xC0000040
constexpr std::uint32_t zeroedData = uninitialisedData | read | write;  // 0xC0000080
} // namespace sectionFlags

namespace relocation {
constexpr std::size_t size = 10;
constexpr std::size_t offset = 0, symbolIndex = 4, type = 8;
// A relocation count field of 0xFFFF with the overflow flag: the count is in the first record.
constexpr std::uint32_t overflowCount = 0xFFFF;
} // namespace relocation

// Relocation types of i386.
namespace relocationType {
constexpr std::uint16_t absolute = 0, dir32 = 6, dir32NoBase = 7, section = 10, sectionRelative = 11,
                        rel32 = 20;
} // namespace relocationType

namespace lineNumber {
constexpr std::size_t size = 6;
} // namespace lineNumber

namespace symbol {
constexpr std::size_t size = 18;
constexpr std::size_t name = 0, value = 8, sectionNumber = 12, type = 14, storageClass = 16,
                      auxiliaryCount = 17;
constexpr std::size_t shortNameSize = 8;
} // namespace symbol

// The auxiliary record that follows a section's symbol (storage class section or static):
// {u32 length, u16 relocation count, u16 line-number count, u32 check sum, u16 number of the
// associated section (1-based), u8 COMDAT selection, 3 unused bytes}.
namespace sectionAuxiliary {
constexpr std::size_t length = 0, relocationCount = 4, lineNumberCount = 6, checkSum = 8, number = 12,
                      selection = 14;
} // namespace sectionAuxiliary

// The auxiliary record of a weak external: {u32 index of the default's symbol, u32 search kind,
// 10 unused bytes}.
namespace weakExternalAuxiliary {
constexpr std::size_t tagIndex = 0, searchKind = 4;
} // namespace weakExternalAuxiliary

// Section numbers of symbols that name no section.
namespace sectionNumber {
constexpr std::int16_t undefined = 0, absolute = -1, debug = -2;
} // namespace sectionNumber

constexpr std::uint16_t symbolTypeFunction = 0x20;

namespace storageClass {
constexpr std::uint8_t external = 2, staticSymbol = 3, label = 6, function = 101, file = 103, section = 104,
                       weakExternal = 105;
} // namespace storageClass

// How a COMDAT section is chosen among those of the same key.
namespace comdatSelection {
constexpr std::uint8_t noDuplicates = 1, any = 2, sameSize = 3, exactMatch = 4, associative = 5, largest = 6;
} // namespace comdatSelection

// The string table's size word counts itself: the first name lies at offset 4.
constexpr std::size_t stringTableSizeField = 4;

} // namespace cvx::peformat
