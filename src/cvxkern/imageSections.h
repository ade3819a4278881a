// The section table of a PE image mapped at a module handle, read from the image's own headers,
// and whether a range lies in one of its read-only data sections.
#pragma once

#include "cvxkern/kernelTypes.h"
#include "peFormat/coffLayout.h"
#include "peFormat/peHeaders.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cvx::kernel {

struct ImageSection {
  char name[8];
  std::uint32_t virtualSize;
  std::uint32_t virtualAddress;
  std::uint32_t rawSize, rawPointer, relocations, lineNumbers;
  std::uint16_t relocationCount, lineNumberCount;
  std::uint32_t characteristics;
};
static_assert(sizeof(ImageSection) == peformat::sectionHeader::size);

// The headers of the image mapped at a module handle, checked by the shared reader, and the mapped
// bytes they were read from (the headers and the section table); nothing when the module is not a
// readable, sound image.
struct MappedHeaders {
  std::span<const std::uint8_t> bytes;
  peformat::PeHeaders headers;
};
std::optional<MappedHeaders> mappedHeaders(ModuleHandle module);

// The image's sections; empty when the module is not a readable, sound image.
std::span<const ImageSection> imageSections(ModuleHandle module);
// Whether the `bytes` bytes at `start` lie inside one section of the image that is neither
// writable nor code.
bool isInReadOnlyData(ModuleHandle module, const void* start, std::uint32_t bytes);

} // namespace cvx::kernel
