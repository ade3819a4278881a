// Drawing calls of the painter on the window (see windowPaint.h). Text is placed by its top, the
// painter gives its baseline.
#include "cvxedit/windowPaint.h"

#include "cvxedit/editorEvents.h"
#include "cvxedit/guiPort.h"
#include "cvxkern/heap.h"

namespace cvx::edit {
namespace {

// Carries the painter's calls over to the window services, on the editor's own window or on
// another one given to the port. Row colouring involves the owner through user events, and only
// while lineColorEnabled is set. Bookmark marks go to callbacks of the control library, and a
// callback that is not set means no mark.
std::uint32_t wordOf(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

std::int32_t WindowPaintPort::systemColour(int attribute) {
  return static_cast<std::int32_t>(guiPort().systemValue(attribute));
}

void WindowPaintPort::fillRect(int left, int top, int right, int bottom, std::int32_t colour) {
  guiPort().fillRect(window_, {left, top, right, bottom}, colour);
}

void WindowPaintPort::drawLine(int x1, int y1, int x2, int y2, std::int32_t colour) {
  guiPort().drawLine(window_, {x1, y1}, {x2, y2}, colour);
}

void WindowPaintPort::drawDottedLine(int x1, int y1, int x2, int y2, std::int32_t colour) {
  guiPort().drawDottedLine(window_, {x1, y1}, {x2, y2}, colour);
}

void WindowPaintPort::drawText(int x, int y, std::u16string_view text, std::int32_t fore, std::int32_t back,
                               bool) {
  // A baseline of 112 with an ascent of 12 puts the top at 100. The ascent comes from the
  // context's metrics, whichever window is drawn on.
  guiPort().drawText(window_, x, y - context_.metrics.ascent(), text, fore, back);
}

void WindowPaintPort::drawPolygon(const std::vector<PaintPoint>& points, std::int32_t fill,
                                  std::int32_t outline) {
  std::vector<CVX_XGI::pnt_struct> corners;
  corners.reserve(points.size());
  for (const PaintPoint& point : points) corners.push_back({point.x, point.y});
  guiPort().drawPolygon(window_, corners, fill, outline);
}

void WindowPaintPort::rowBackgroundPainted(int row, int top, int xOffset) {
  if (!context_.lineColorEnabled) return;
  // Four 32-bit words; the row goes last, although the method takes it first.
  auto* record = reinterpret_cast<std::int32_t*>(kernel::AllocHeap(16));
  record[0] = 1;
  record[1] = top;
  record[2] = xOffset;
  record[3] = row;
  sendUser(window_, 10005, wordOf(record));
}

std::optional<PaintPort::OwnerColours> WindowPaintPort::ownerRunColours(int row) {
  if (!context_.lineColorEnabled) return std::nullopt;
  // A zero answer leaves the row without owner colours. The window's colours are read only after
  // the event returns, so the handler can set them while it runs.
  if (sendUser(window_, 10004, static_cast<std::uint32_t>(row)) == 0) return std::nullopt;
  return guiPort().windowColours(window_);
}

void WindowPaintPort::bookmarkMark(int left, int top, int right, int bottom, const std::vector<int>& types) {
  const ControlLibrary& library = controlLibrary();
  CVX_EDIT::Bookmarks::RECT rect{left, top, right, bottom};
  // A single type goes to markOneType only, with no fallback to the list callback. An empty vector
  // takes the list path and sends just the end cell.
  if (types.size() == 1) {
    if (library.markOneType) library.markOneType(window_, &rect, types[0]);
    return;
  }
  if (!library.markTypeList) return;
  // The types as a heap list {1, type, next} ... {2}.
  auto* list = reinterpret_cast<CVX_EDIT::Bookmarks::TypeList*>(kernel::AllocHeap(12));
  *list = {2, 0, nullptr};
  // Built from the back so that the list keeps the vector's order: for types 5 and 9, the cell for
  // 9 is put before the end cell, then the cell for 5 before that.
  for (auto at = types.rbegin(); at != types.rend(); ++at) {
    auto* cell = reinterpret_cast<CVX_EDIT::Bookmarks::TypeList*>(kernel::AllocHeap(12));
    *cell = {1, *at, list};
    list = cell;
  }
  library.markTypeList(window_, &rect, list);
}

} // namespace cvx::edit
