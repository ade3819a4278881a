// The metafile handle the library hands to the program: a record on the kernel's heap with the
// units per inch, the bounds and the one native metafile (Windows-format or enhanced) it holds.
#pragma once

#include <cstdint>

namespace cvx::gui {

struct metafileHandle {
  std::uint16_t unitsPerInch = 0, unused = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t windowsMetafile = 0, enhancedMetafile = 0;
};
static_assert(sizeof(metafileHandle) == 28);

// A new zero-filled handle.
metafileHandle* newMetafileHandle();
// The units per inch of an enhanced metafile: the mean of its reference device's width and height.
std::uint16_t enhancedUnitsPerInch(std::int32_t deviceWidth, std::int32_t deviceHeight);

} // namespace cvx::gui
