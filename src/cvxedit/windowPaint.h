// The painter's drawing calls on an editor window, through the window services.
#pragma once

#include "cvxedit/core/paintPort.h"

namespace cvx::edit {

class WindowPaintPort : public PaintPort {
public:
  WindowPaintPort(long window, int ascent) : window_(window), ascent_(ascent) {}
  std::int32_t systemColour(int attribute) override;
  void fillRect(int left, int top, int right, int bottom, std::int32_t colour) override;
  void drawLine(int x1, int y1, int x2, int y2, std::int32_t colour) override;
  void drawText(int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back,
                bool bold) override;
  // The outline through the points (the filled polygon waits for the library's polygon call).
  void drawPolygon(const std::vector<PaintPoint>& points, std::int32_t fill, std::int32_t outline) override;

private:
  long window_;
  int ascent_;
};

} // namespace cvx::edit
