// The section table of a PE image mapped at a module handle, read from the image's own headers,
// and whether a range lies in one of its read-only data sections.
#pragma once

#include "cvxkern/kernelTypes.h"
#include "peFormat/coffLayout.h"

#include <cstdint>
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

// The image's sections; empty when the module is not a readable image.
std::span<const ImageSection> imageSections(ModuleHandle module);
// Whether the `bytes` bytes at `start` lie inside one section of the image that is neither
// writable nor code.
bool isInReadOnlyData(ModuleHandle module, const void* start, std::uint32_t bytes);

} // namespace cvx::kernel
