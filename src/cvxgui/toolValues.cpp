// The default drawing tools and font as heap values.
#include "toolValues.h"

#include "cvxgui/core/fontBinary.h"
#include "libraryState.h"

namespace cvx::gui {

unsigned char* defaultFontBinary() {
  return heapBinaryFromSizedBlock(fontBinaryBytes(defaultFont(windowService().screenPixelsPerInch())));
}

CVX_XGI::drawtools_struct defaultDrawTools() {
  return {heapRecord(defaultPen), heapRecord(defaultBrush), 12, defaultFontBinary(), 0, 0xFFFFFF, 1};
}

} // namespace cvx::gui
