// The 32-bit PE image format around the COFF headers (coffLayout.h). All fields little-endian.
//
//   DOS header      64 bytes at 0: "MZ" first, the offset of "PE\0\0" (u32) at 0x3C
//   signature       "PE\0\0", then the 20-byte COFF file header
//   optional header PE32 (magic 0x10B): {u16 magic, u8 u8 linker version, u32 code size, u32
//                   data size, u32 bss size, u32 entry (16), u32 code base, u32 data base, u32
//                   image base (28), u32 section alignment (32), u32 file alignment (36), u16 x6
//                   versions, u32 reserved, u32 size of image (56), u32 size of headers (60), u32
//                   check sum, u16 subsystem (68), u16 DLL flags, u32 x4 stack and heap sizes, u32
//                   loader flags, u32 directory count (92)}, then 8-byte directories {u32 relative
//                   address, u32 size} (96); 224 bytes with all 16 directories
//   section table   40-byte section headers, right after the optional header as its size says
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::peformat {

namespace dosHeader {
constexpr std::size_t size = 0x40;
constexpr std::size_t newHeaderOffset = 0x3C; // u32: where "PE\0\0" lies
} // namespace dosHeader

constexpr std::uint32_t peSignature = 0x00004550; // "PE\0\0" read as a u32
constexpr std::size_t peSignatureSize = 4;

namespace optionalHeader {
constexpr std::uint16_t pe32Magic = 0x010B;
constexpr std::size_t magic = 0, linkerMajor = 2, linkerMinor = 3, codeSize = 4, initialisedDataSize = 8,
                      uninitialisedDataSize = 12, entry = 16, codeBase = 20, dataBase = 24, imageBase = 28,
                      sectionAlignment = 32, fileAlignment = 36, systemMajor = 40, systemMinor = 42,
                      imageMajor = 44, imageMinor = 46, subsystemMajor = 48, subsystemMinor = 50,
                      reserved = 52, sizeOfImage = 56, sizeOfHeaders = 60, checkSum = 64, subsystem = 68,
                      dllFlags = 70, stackReserve = 72, stackCommit = 76, heapReserve = 80, heapCommit = 84,
                      loaderFlags = 88, directoryCount = 92, directories = 96;
constexpr std::size_t directorySize = 8;
constexpr std::size_t standardDirectoryCount = 16;
// The fields up to the directories, and the whole header with all 16 directories.
constexpr std::size_t fixedPartSize = directories;
constexpr std::size_t fullSize = directories + directorySize * standardDirectoryCount;
} // namespace optionalHeader

// The subsystem field.
namespace subsystem {
constexpr std::uint16_t windowed = 2, console = 3;
} // namespace subsystem

// Indexes of the data directories.
namespace directoryIndex {
constexpr unsigned exports = 0, imports = 1, resources = 2, baseRelocations = 5, debug = 6, threadLocal = 9,
                   importAddresses = 12;
} // namespace directoryIndex

// Base relocations: blocks {u32 page address, u32 block size} of u16 entries {type:4, offset:12}.
namespace baseRelocation {
constexpr std::size_t blockHeaderSize = 8;
constexpr unsigned typeShift = 12;
constexpr std::uint16_t offsetMask = 0x0FFF;
constexpr std::uint16_t typeAbsolute = 0, typeHighLow = 3;
} // namespace baseRelocation

// One import directory entry: {u32 lookup table, u32 time, u32 forwarder, u32 DLL name, u32 import
// address table}; an entry of zeros ends the list. Lookup entries with the high bit are ordinals.
namespace importDescriptor {
constexpr std::size_t size = 20;
constexpr std::size_t lookupTable = 0, name = 12, addressTable = 16;
constexpr std::uint32_t byOrdinal = 0x80000000u;
} // namespace importDescriptor

// The export directory: {u32 flags, u32 time, u16 u16 version, u32 module name, u32 ordinal base,
// u32 function count, u32 name count, u32 address table, u32 name table, u32 ordinal table}; the
// address table holds a u32 per function, the name table a u32 per name, the ordinal table a u16.
namespace exportDirectory {
constexpr std::size_t size = 40;
constexpr std::size_t flags = 0, timeStamp = 4, majorVersion = 8, minorVersion = 10, name = 12,
                      ordinalBase = 16, functionCount = 20, nameCount = 24, addressTable = 28, nameTable = 32,
                      ordinalTable = 36;
} // namespace exportDirectory

// One debug directory entry: {u32 flags, u32 time, u16 u16 version, u32 type, u32 size, u32
// address, u32 file offset} of the debug data it describes.
namespace debugDirectoryEntry {
constexpr std::size_t size = 28;
constexpr std::size_t flags = 0, timeStamp = 4, majorVersion = 8, minorVersion = 10, type = 12, dataSize = 16,
                      dataAddress = 20, dataOffset = 24;
constexpr std::uint32_t typeCodeView = 2;
} // namespace debugDirectoryEntry

} // namespace cvx::peformat
