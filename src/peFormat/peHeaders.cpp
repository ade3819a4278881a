// Reading the headers of a PE image (see peHeaders.h): each check in the order of the fields, so
// that a reader's message names the first thing wrong.
#include "peFormat/peHeaders.h"

#include "peFormat/byteFields.h"
#include "peFormat/peLayout.h"

namespace cvx::peformat {

namespace {

bool holds(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t length) {
  return at <= bytes.size() && length <= bytes.size() - at;
}

} // namespace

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
  return "";
}

bool PeHeaders::directory(std::span<const std::uint8_t> image, unsigned index, std::uint32_t& address,
                          std::uint32_t& size) const {
  std::uint64_t at = optionalHeader + optionalHeader::directories + optionalHeader::directorySize * index;
  std::uint64_t end = optionalHeader + file.optionalHeaderSize;
  if (index >= optional.directoryCount || at + optionalHeader::directorySize > end ||
      !holds(image, at, optionalHeader::directorySize))
    return false;
  address = loadU32(image.data() + at);
  size = loadU32(image.data() + at + 4);
  return true;
}

bool PeHeaders::holdsSectionTable(std::span<const std::uint8_t> image) const {
  return holds(image, sectionTable, std::uint64_t{sectionHeader::size} * file.sectionCount);
}

SectionHeader PeHeaders::section(std::span<const std::uint8_t> image, std::uint16_t index) const {
  return SectionHeader::decode(
      image.subspan(sectionTable + sectionHeader::size * index).first<sectionHeader::size>());
}

peHeaderFault readPeHeaders(std::span<const std::uint8_t> image, PeHeaders& headers) {
  if (!holds(image, 0, dosHeader::size) || image[0] != 'M' || image[1] != 'Z')
    return peHeaderFault::notExecutable;
  std::uint64_t signature = loadU32(image.data() + dosHeader::newHeaderOffset);
  std::uint64_t file = signature + peSignatureSize;
  if (!holds(image, signature, peSignatureSize + fileHeader::size) ||
      loadU32(image.data() + signature) != peSignature)
    return peHeaderFault::notPe;
  headers.file = CoffFileHeader::decode(image.subspan(file).first<fileHeader::size>());
  if (headers.file.machine != machineI386) return peHeaderFault::notI386;
  headers.optionalHeader = file + fileHeader::size;
  std::uint16_t optionalSize = headers.file.optionalHeaderSize;
  if (optionalSize < optionalHeader::fixedPartSize || !holds(image, headers.optionalHeader, optionalSize))
    return peHeaderFault::notPe32;
  const std::uint8_t* optional = image.data() + headers.optionalHeader;
  if (loadU16(optional + optionalHeader::magic) != optionalHeader::pe32Magic) return peHeaderFault::notPe32;
  headers.optional = {
      loadU32(optional + optionalHeader::entry), loadU32(optional + optionalHeader::imageBase),
      loadU32(optional + optionalHeader::sizeOfImage), loadU32(optional + optionalHeader::sizeOfHeaders),
      loadU32(optional + optionalHeader::directoryCount)};
  headers.sectionTable = headers.optionalHeader + optionalSize;
  return peHeaderFault::none;
}

} // namespace cvx::peformat
