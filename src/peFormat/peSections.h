// The headers and section table of a PE image checked as a loader checks them before it maps the
// image: the headers (peHeaders.h), then the size of image, the headers within it, the data
// directories within the optional header, the entry point, the section table within the bytes, a
// section alignment that is a power of two, and sections that lie after the headers in ascending
// order, each at the section alignment, none over the one before (a section reaches as far as the
// larger of its virtual and raw sizes), within the size of image and, in a file, with their raw
// data within the file. One reader for the loader, the kernel and the debugger, so that what one
// of them accepts the others read alike.
#pragma once

#include "peFormat/peHeaders.h"

#include <cstdint>
#include <span>

namespace cvx::peformat {

// A file's bytes, or an image mapped at its base (whose raw data offsets no longer matter).
enum class peImageForm { file, mapped };

// Why the headers are not those of an image that can be mapped, in the order of the checks.
enum class peSectionFault {
  none,
  sizeOfImageOutOfRange,
  headersDoNotFit,
  directoriesDoNotFit,
  entryOutsideImage,
  sectionTableTruncated,
  alignmentNotPowerOfTwo,
  sectionOutsideImage,
  sectionDataOutsideFile,
  sectionNotAligned,
  sectionOverHeaders,
  sectionOverPrevious,
};

// The loader's message for the fault ("the headers do not fit", ...); empty for none.
const char* peSectionFaultText(peSectionFault fault);

// The largest size of image accepted.
constexpr std::uint32_t largestImageSize = 0x10000000;

// How far a section reaches from its virtual address: the larger of its virtual and raw sizes.
std::uint64_t sectionExtent(const SectionHeader& section);

// Checks the headers that readPeHeaders read from `image` and the section table after them.
peSectionFault checkPeSections(std::span<const std::uint8_t> image, const PeHeaders& headers,
                               peImageForm form);

// readPeHeaders, then checkPeSections: the first fault's text, or nullptr for sound headers.
const char* readPeImage(std::span<const std::uint8_t> image, PeHeaders& headers, peImageForm form);

// How many leading bytes of an image its headers and section table take, as far as the `known`
// leading bytes tell: more than known.size() while more are needed (the DOS header, then the file
// and optional headers, then the size of headers and the section table), else known.size(). A
// reader of mapped memory grows its view until this asks for no more.
std::uint64_t peHeaderBytesWanted(std::span<const std::uint8_t> known);

} // namespace cvx::peformat
