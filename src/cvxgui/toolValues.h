// Drawing-tool values the library hands to the program: copies of tool records on the kernel
// heap, and the default tools every new library window starts with.
#pragma once

#include "cvxkern/heap.h"
#include "guiRecords.h"
#include "heapValues.h"

namespace cvx::gui {

template <typename T> T* heapRecord(const T& value) {
  auto* copy = reinterpret_cast<T*>(kernel::AllocHeapWithContext(sizeof(T), guiProfileContext, 0));
  *copy = value;
  return copy;
}

// A solid black pen one pixel wide, a solid white brush.
inline constexpr CVX_XGI::pen_struct defaultPen{1, 0, 0};
inline constexpr CVX_XGI::brush_struct defaultBrush{2, 0xFFFFFF};

// The default tools as new heap values: those pens and brushes, draw mode 12 (copy), the 10-point
// "System" font, black on white, transparent background.
CVX_XGI::drawtools_struct defaultDrawTools();
// The default font as a new font binary.
unsigned char* defaultFontBinary();

} // namespace cvx::gui
