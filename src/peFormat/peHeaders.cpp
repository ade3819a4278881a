// Reading the headers of a PE image (see peHeaders.h): each check in the order of the fields, so
// that a reader's message names the first thing wrong.
#include "peFormat/peHeaders.h"

#include "peFormat/byteFields.h"
#include "peFormat/peLayout.h"

namespace cvx::peformat {

// Checks and decodes the headers of a 32-bit i386 PE image and finds its data directories and
// section headers. Control starts in readPeHeaders(), which follows the DOS header to the
// signature, the file header and the optional header, and records where the optional header and
// section table begin. The PeHeaders queries work from those recorded offsets, so they need a read
// that returned no fault and must be given the same image bytes again. Before section() is used,
// holdsSectionTable() must have succeeded. The encoders write the same records in the opposite
// direction.
const char* peHeaderFaultText(peHeaderFault fault) {
  switch (fault) {
  case peHeaderFault::none:
    return "";
  case peHeaderFault::notExecutable:
    return "not an executable image";
  case peHeaderFault::notPe:
    return "not a PE image";
  case peHeaderFault::notI386:
    return "not an i386 image";
  case peHeaderFault::notPe32:
    return "the optional header is not that of a 32-bit image";
  }
  // Reached only by a value that is none of the enumerators. Leaving out a default case lets
  // compilers warn when a new fault has no text.
  return "";
}

// Copies the fixed part without judging it; readPeHeaders() checks the size and the magic before
// it calls this.
OptionalHeader32
OptionalHeader32::decode(std::span<const std::uint8_t, optionalHeader::fixedPartSize> bytes) {
  namespace at = optionalHeader;
  const std::uint8_t* b = bytes.data();
  OptionalHeader32 h;
  h.magic = loadU16(b + at::magic);
  h.linkerMajor = b[at::linkerMajor];
  h.linkerMinor = b[at::linkerMinor];
  h.codeSize = loadU32(b + at::codeSize);
  h.initialisedDataSize = loadU32(b + at::initialisedDataSize);
  h.uninitialisedDataSize = loadU32(b + at::uninitialisedDataSize);
  h.entry = loadU32(b + at::entry);
  h.codeBase = loadU32(b + at::codeBase);
  h.dataBase = loadU32(b + at::dataBase);
  h.imageBase = loadU32(b + at::imageBase);
  h.sectionAlignment = loadU32(b + at::sectionAlignment);
  h.fileAlignment = loadU32(b + at::fileAlignment);
  h.systemMajor = loadU16(b + at::systemMajor);
  h.systemMinor = loadU16(b + at::systemMinor);
  h.imageMajor = loadU16(b + at::imageMajor);
  h.imageMinor = loadU16(b + at::imageMinor);
  h.subsystemMajor = loadU16(b + at::subsystemMajor);
  h.subsystemMinor = loadU16(b + at::subsystemMinor);
  h.reserved = loadU32(b + at::reserved);
  h.sizeOfImage = loadU32(b + at::sizeOfImage);
  h.sizeOfHeaders = loadU32(b + at::sizeOfHeaders);
  h.checkSum = loadU32(b + at::checkSum);
  h.subsystem = loadU16(b + at::subsystem);
  h.dllFlags = loadU16(b + at::dllFlags);
  h.stackReserve = loadU32(b + at::stackReserve);
  h.stackCommit = loadU32(b + at::stackCommit);
  h.heapReserve = loadU32(b + at::heapReserve);
  h.heapCommit = loadU32(b + at::heapCommit);
  h.loaderFlags = loadU32(b + at::loaderFlags);
  // This is the image's own claim of how many directories follow, so directory() also holds each
  // lookup against the header's size.
  h.directoryCount = loadU32(b + at::directoryCount);
  return h;
}

// Produces the fixed part only. The directory entries are not included, and the file header's
// optionalHeaderSize has to count them as well.
std::array<std::uint8_t, optionalHeader::fixedPartSize> OptionalHeader32::encode() const {
  std::array<std::uint8_t, optionalHeader::fixedPartSize> bytes{};
  std::uint8_t* b = bytes.data();
  storeU16(b + optionalHeader::magic, magic);
  b[optionalHeader::linkerMajor] = linkerMajor;
  b[optionalHeader::linkerMinor] = linkerMinor;
  storeU32(b + optionalHeader::codeSize, codeSize);
  storeU32(b + optionalHeader::initialisedDataSize, initialisedDataSize);
  storeU32(b + optionalHeader::uninitialisedDataSize, uninitialisedDataSize);
  storeU32(b + optionalHeader::entry, entry);
  storeU32(b + optionalHeader::codeBase, codeBase);
  storeU32(b + optionalHeader::dataBase, dataBase);
  storeU32(b + optionalHeader::imageBase, imageBase);
  storeU32(b + optionalHeader::sectionAlignment, sectionAlignment);
  storeU32(b + optionalHeader::fileAlignment, fileAlignment);
  storeU16(b + optionalHeader::systemMajor, systemMajor);
  storeU16(b + optionalHeader::systemMinor, systemMinor);
  storeU16(b + optionalHeader::imageMajor, imageMajor);
  storeU16(b + optionalHeader::imageMinor, imageMinor);
  storeU16(b + optionalHeader::subsystemMajor, subsystemMajor);
  storeU16(b + optionalHeader::subsystemMinor, subsystemMinor);
  storeU32(b + optionalHeader::reserved, reserved);
  storeU32(b + optionalHeader::sizeOfImage, sizeOfImage);
  storeU32(b + optionalHeader::sizeOfHeaders, sizeOfHeaders);
  // Written as stored; no check sum is computed here, so a caller who wants one must set it from
  // the finished image.
  storeU32(b + optionalHeader::checkSum, checkSum);
  storeU16(b + optionalHeader::subsystem, subsystem);
  storeU16(b + optionalHeader::dllFlags, dllFlags);
  storeU32(b + optionalHeader::stackReserve, stackReserve);
  storeU32(b + optionalHeader::stackCommit, stackCommit);
  storeU32(b + optionalHeader::heapReserve, heapReserve);
  storeU32(b + optionalHeader::heapCommit, heapCommit);
  storeU32(b + optionalHeader::loaderFlags, loaderFlags);
  storeU32(b + optionalHeader::directoryCount, directoryCount);
  return bytes;
}

DebugDirectoryEntry
DebugDirectoryEntry::decode(std::span<const std::uint8_t, debugDirectoryEntry::size> bytes) {
  namespace at = debugDirectoryEntry;
  const std::uint8_t* b = bytes.data();
  // Filled by position, so the order here must follow the struct's declaration, not just the
  // layout of the bytes.
  return {loadU32(b + at::flags),        loadU32(b + at::timeStamp), loadU16(b + at::majorVersion),
          loadU16(b + at::minorVersion), loadU32(b + at::type),      loadU32(b + at::dataSize),
          loadU32(b + at::dataAddress),  loadU32(b + at::dataOffset)};
}

std::array<std::uint8_t, debugDirectoryEntry::size> DebugDirectoryEntry::encode() const {
  std::array<std::uint8_t, debugDirectoryEntry::size> bytes{};
  std::uint8_t* b = bytes.data();
  storeU32(b + debugDirectoryEntry::flags, flags);
  storeU32(b + debugDirectoryEntry::timeStamp, timeStamp);
  storeU16(b + debugDirectoryEntry::majorVersion, majorVersion);
  storeU16(b + debugDirectoryEntry::minorVersion, minorVersion);
  storeU32(b + debugDirectoryEntry::type, type);
  storeU32(b + debugDirectoryEntry::dataSize, dataSize);
  // The address and the file offset of the data are stored independently; nothing here checks that
  // they point to the same bytes.
  storeU32(b + debugDirectoryEntry::dataAddress, dataAddress);
  storeU32(b + debugDirectoryEntry::dataOffset, dataOffset);
  return bytes;
}

// On false, address and size keep their former values. True means only that the entry exists: its
// two words may still be zero, which callers must test for themselves.
bool PeHeaders::directory(std::span<const std::uint8_t> image, unsigned index, std::uint32_t& address,
                          std::uint32_t& size) const {
  // Before the :: the name optionalHeader means the layout namespace; alone it is the member
  // holding the header's offset in the image.
  std::uint64_t at = optionalHeader + optionalHeader::directories + optionalHeader::directorySize * index;
  std::uint64_t end = optionalHeader + file.optionalHeaderSize;
  // An entry must be within the declared count, within the optional header and within the image.
  // With a PE32 header of 224 bytes, entry 15 ends at 96 + 8 * 15 + 8 = 224 and fits; entry 16
  // would run into the section table, even if the count allowed it.
  if (index >= optional.directoryCount || at + optionalHeader::directorySize > end ||
      !holds(image, at, optionalHeader::directorySize))
    return false;
  address = loadU32(image.data() + at);
  size = loadU32(image.data() + at + 4);
  return true;
}

bool PeHeaders::holdsSectionTable(std::span<const std::uint8_t> image) const {
  // The product is formed in 64 bits; at most it is 40 * 65535 = 2621400 bytes. With no sections,
  // the table's offset must still not lie past the image's end.
  return holds(image, sectionTable, std::uint64_t{sectionHeader::size} * file.sectionCount);
}

// The index counts from 0, whereas section numbers in COFF symbols count from 1. It must be below
// file.sectionCount, and holdsSectionTable() must have succeeded, because subspan() does no bounds
// check of its own.
SectionHeader PeHeaders::section(std::span<const std::uint8_t> image, std::uint16_t index) const {
  return SectionHeader::decode(
      image.subspan(sectionTable + sectionHeader::size * index).first<sectionHeader::size>());
}

// After a fault, headers may be partly filled: a wrong machine, for one, is reported after
// headers.file has been set. Only a result of none makes the whole struct usable.
peHeaderFault readPeHeaders(std::span<const std::uint8_t> image, PeHeaders& headers) {
  // The size test comes first, so that the two letters and the offset field read below are known
  // to lie in the image.
  if (!holds(image, 0, dosHeader::size) || image[0] != 'M' || image[1] != 'Z')
    return peHeaderFault::notExecutable;
  // Held in 64 bits because the offset comes from the image: 0xFFFFFFFC + 4 would wrap to 0 in 32
  // bits and pass for a valid place.
  std::uint64_t signature = loadU32(image.data() + dosHeader::newHeaderOffset);
  std::uint64_t file = signature + peSignatureSize;
  // One range check covers the signature and the file header together, which is what allows the
  // decode below. For a signature at 0x80, the file header is at 0x84 and the optional header at
  // 0x98.
  if (!holds(image, signature, peSignatureSize + fileHeader::size) ||
      loadU32(image.data() + signature) != peSignature)
    return peHeaderFault::notPe;
  headers.file = CoffFileHeader::decode(image.subspan(file).first<fileHeader::size>());
  // Tested before the optional header, so an image for another machine is reported as such and not
  // as having a wrong optional header.
  if (headers.file.machine != machineI386) return peHeaderFault::notI386;
  headers.optionalHeader = file + fileHeader::size;
  std::uint16_t optionalSize = headers.file.optionalHeaderSize;
  // A header too short for the fixed part and one that runs past the image's end give the same
  // fault. The decode below relies on both tests.
  if (optionalSize < optionalHeader::fixedPartSize || !holds(image, headers.optionalHeader, optionalSize))
    return peHeaderFault::notPe32;
  const std::uint8_t* optional = image.data() + headers.optionalHeader;
  if (loadU16(optional + optionalHeader::magic) != optionalHeader::pe32Magic) return peHeaderFault::notPe32;
  headers.optional = OptionalHeader32::decode(
      std::span<const std::uint8_t, optionalHeader::fixedPartSize>(optional, optionalHeader::fixedPartSize));
  // The table follows the declared size, not the fixed part, so the directories are skipped: 0x98
  // + 224 = 0x178. Whether the table lies in the image is not tested here but by
  // holdsSectionTable().
  headers.sectionTable = headers.optionalHeader + optionalSize;
  return peHeaderFault::none;
}

} // namespace cvx::peformat
