// Drawing calls of the painter on the window (see windowPaint.h). Text is placed by its top, the
// painter gives its baseline.
#include "cvxedit/windowPaint.h"

#include "cvxedit/guiPort.h"

namespace cvx::edit {

std::int32_t WindowPaintPort::systemColour(int attribute) {
  return static_cast<std::int32_t>(guiPort().systemValue(attribute));
}

void WindowPaintPort::fillRect(int left, int top, int right, int bottom, std::int32_t colour) {
  guiPort().fillRect(window_, {left, top, right, bottom}, colour);
}

void WindowPaintPort::drawLine(int x1, int y1, int x2, int y2, std::int32_t colour) {
  guiPort().drawLine(window_, {x1, y1}, {x2, y2}, colour);
}

void WindowPaintPort::drawText(int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back,
                               bool) {
  guiPort().drawText(window_, x, y - ascent_, text, fore, back);
}

void WindowPaintPort::drawPolygon(const std::vector<PaintPoint>& points, std::int32_t, std::int32_t outline) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PaintPoint& a = points[i];
    const PaintPoint& b = points[(i + 1) % points.size()];
    guiPort().drawLine(window_, {a.x, a.y}, {b.x, b.y}, outline);
  }
}

} // namespace cvx::edit
