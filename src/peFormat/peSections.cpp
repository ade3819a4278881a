// Checking a PE image's headers and section table (see peSections.h), each check in the loader's
// order, so that the message names the first thing wrong.
#include "peFormat/peSections.h"

#include "peFormat/byteFields.h"
#include "peFormat/peLayout.h"

#include <algorithm>

namespace cvx::peformat {

// Decides whether a PE image can be mapped and tells a reader that holds only part of one how many
// bytes to get next. readPeImage fills a PeHeaders from the bytes and hands it to checkPeSections,
// whose fault becomes text here. Later checks lean on earlier ones, because their arithmetic uses
// values already bounded, so the order matters for more than the message. peHeaderBytesWanted
// works apart from that path: it judges nothing and takes only offsets, sizes and counts from the
// raw bytes.
const char* peSectionFaultText(peSectionFault fault) {
  switch (fault) {
  case peSectionFault::none:
    return "";
  case peSectionFault::sizeOfImageOutOfRange:
    return "the size of image is out of range";
  case peSectionFault::headersDoNotFit:
    return "the headers do not fit";
  case peSectionFault::directoriesDoNotFit:
    return "the data directories do not fit";
  case peSectionFault::entryOutsideImage:
    return "the entry point lies outside the image";
  case peSectionFault::sectionTableTruncated:
    return "the section table is truncated";
  case peSectionFault::alignmentNotPowerOfTwo:
    return "the section alignment is not a power of two";
  case peSectionFault::sectionOutsideImage:
    return "a section lies outside the size of image";
  case peSectionFault::sectionDataOutsideFile:
    return "a section's data lies outside the file";
  case peSectionFault::sectionNotAligned:
    return "a section is not at the section alignment";
  case peSectionFault::sectionOverHeaders:
    return "a section overlaps the headers";
  case peSectionFault::sectionOverPrevious:
    return "a section overlaps the one before it";
  }
  return "";
}

std::uint64_t sectionExtent(const SectionHeader& section) {
  return std::max(section.virtualSize, section.rawSize);
}

peSectionFault checkPeSections(std::span<const std::uint8_t> image, const PeHeaders& headers,
                               peImageForm form) {
  const OptionalHeader32& optional = headers.optional;
  const std::uint32_t sizeOfImage = optional.sizeOfImage;
  if (sizeOfImage == 0 || sizeOfImage > largestImageSize) return peSectionFault::sizeOfImageOutOfRange;
  if (optional.sizeOfHeaders > sizeOfImage || !holds(image, 0, optional.sizeOfHeaders))
    return peSectionFault::headersDoNotFit;
  // The count is bounded first, which keeps the product small: 16 directories need 96 + 8 * 16 =
  // 224 bytes of optional header.
  if (optional.directoryCount > optionalHeader::standardDirectoryCount ||
      optionalHeader::directories + optionalHeader::directorySize * optional.directoryCount >
          headers.file.optionalHeaderSize)
    return peSectionFault::directoriesDoNotFit;
  if (optional.entry >= sizeOfImage) return peSectionFault::entryOutsideImage;
  if (!headers.holdsSectionTable(image)) return peSectionFault::sectionTableTruncated;
  // Sections lie in ascending order after the headers, each at the section alignment and none over
  // another: a section mapped over the headers or over another section would let the image's data
  // overwrite what was checked or mapped before it.
  const std::uint32_t alignment = optional.sectionAlignment;
  // A power of two shares no bit with the number below it: 0x1000 & 0xFFF is 0, while 0x1800 &
  // 0x17FF leaves 0x1000. Zero is refused separately, since it would pass the bit test and then
  // divide by zero in the loop.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return peSectionFault::alignmentNotPowerOfTwo;
  std::uint64_t firstFree = optional.sizeOfHeaders;
  for (std::uint16_t i = 0; i < headers.file.sectionCount; ++i) {
    const SectionHeader section = headers.section(image, i);
    // The address is compared first so that the subtractions cannot wrap below zero. With a size
    // of image of 0x5000, a section at 0x4000 may have virtual and raw sizes of up to 0x1000 each.
    if (section.virtualAddress > sizeOfImage || section.virtualSize > sizeOfImage - section.virtualAddress ||
        section.rawSize > sizeOfImage - section.virtualAddress)
      return peSectionFault::sectionOutsideImage;
    // A section without raw data may state any file offset, as nothing is read from it.
    if (form == peImageForm::file && section.rawSize && !holds(image, section.rawData, section.rawSize))
      return peSectionFault::sectionDataOutsideFile;
    if (section.virtualAddress % alignment != 0) return peSectionFault::sectionNotAligned;
    if (section.virtualAddress < firstFree)
      return i == 0 ? peSectionFault::sectionOverHeaders : peSectionFault::sectionOverPrevious;
    // Not rounded up to the alignment: a section at 0x1000 that reaches 0x1A00 bytes gives 0x2A00,
    // and the alignment check then makes 0x3000 the next possible address for an alignment of
    // 0x1000.
    firstFree = std::uint64_t{section.virtualAddress} + sectionExtent(section);
  }
  return peSectionFault::none;
}

const char* readPeImage(std::span<const std::uint8_t> image, PeHeaders& headers, peImageForm form) {
  if (peHeaderFault fault = readPeHeaders(image, headers); fault != peHeaderFault::none)
    return peHeaderFaultText(fault);
  if (peSectionFault fault = checkPeSections(image, headers, form); fault != peSectionFault::none)
    return peSectionFaultText(fault);
  return nullptr;
}

std::uint64_t peHeaderBytesWanted(std::span<const std::uint8_t> known) {
  const std::uint64_t have = known.size();
  if (have < dosHeader::size) return dosHeader::size;
  // Widened to 64 bits before adding, so a header offset near the top of the 32-bit range gives a
  // large request instead of wrapping to a small one.
  const std::uint64_t file =
      std::uint64_t{loadU32(known.data() + dosHeader::newHeaderOffset)} + peSignatureSize;
  const std::uint64_t optional = file + fileHeader::size;
  if (have < optional) return optional;
  // At least the fixed part is asked for, even when the stated size is smaller, because the size
  // of headers is read from it below. The section table is still placed by the stated size.
  const std::uint64_t optionalEnd =
      optional + std::max<std::uint64_t>(loadU16(known.data() + file + fileHeader::optionalHeaderSize),
                                         optionalHeader::fixedPartSize);
  if (have < optionalEnd) return optionalEnd;
  const std::uint64_t tableEnd =
      optional + loadU16(known.data() + file + fileHeader::optionalHeaderSize) +
      std::uint64_t{sectionHeader::size} * loadU16(known.data() + file + fileHeader::sectionCount);
  // Including `have` keeps the answer from falling below what is known, which ends the caller's
  // loop. With the PE header at 0x80, a 224-byte optional header, three sections and 0x400 bytes
  // of headers, the requests run 64, 152, 376, then 1024.
  return std::max(
      {have, tableEnd, std::uint64_t{loadU32(known.data() + optional + optionalHeader::sizeOfHeaders)}});
}

} // namespace cvx::peformat
