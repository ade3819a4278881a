// The painter's drawing calls on an editor window, through the window services; while the owner
// colours rows (edit_EnableSetLineColor) it is asked through e_User 10005 and 10004, and
// bookmark marks go to the owner's mark callbacks.
#pragma once

#include "cvxedit/core/paintPort.h"
#include "cvxedit/editorContext.h"

namespace cvx::edit {

class WindowPaintPort : public PaintPort {
public:
  explicit WindowPaintPort(CVX_EDIT::WIN_CONTEXT& context) : context_(context), window_(context.window) {}
  // Drawing on another window of the editor (its status line).
  WindowPaintPort(CVX_EDIT::WIN_CONTEXT& context, long window) : context_(context), window_(window) {}
  std::int32_t systemColour(int attribute) override;
  void fillRect(int left, int top, int right, int bottom, std::int32_t colour) override;
  void drawLine(int x1, int y1, int x2, int y2, std::int32_t colour) override;
  void drawText(int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back,
                bool bold) override;
  void drawPolygon(const std::vector<PaintPoint>& points, std::int32_t fill, std::int32_t outline) override;
  void drawDottedLine(int x1, int y1, int x2, int y2, std::int32_t colour) override;
  void rowBackgroundPainted(int row, int top, int xOffset) override;
  std::optional<OwnerColours> ownerRunColours(int row) override;
  void bookmarkMark(int left, int top, int right, int bottom, const std::vector<int>& types) override;

private:
  CVX_EDIT::WIN_CONTEXT& context_;
  long window_;
};

} // namespace cvx::edit
