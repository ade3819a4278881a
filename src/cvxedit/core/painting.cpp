// Painting (see painting.h). View row v spans y from (v - 1) x rowHeight + topOffset to
// v x rowHeight + topOffset; a row's text starts at x = textLeft - scrollX.
#include "cvxedit/core/painting.h"

#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/rowRuns.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Turns paint requests into drawing calls on a PaintPort. An area in client pixels is converted to
// view rows, each row is drawn run by run from its look, and the margin with bookmark marks,
// underlines and arrow follows. That order matters, because the row fills would otherwise cover
// the underlines and a scrolled run can reach into the margin. The setters at the end only store
// values in the editor, which take effect at the next painting.
constexpr int endOfRow = 200;
constexpr int endOfRowSelected = 201;
constexpr int selectedText = 20;
constexpr int fieldText = 19;

int rowTop(const Editor& e, int viewRow) {
  return (viewRow - 1) * e.rowHeight + e.topOffset;
}

// Runs are laid from left to right: x is the pixel position and offset the index into the row's
// text, and both must advance for every text run, even one that is not drawn.
void paintRow(Editor& e, PaintPort& port, const RowLook& look, int viewRow) {
  std::int32_t window = port.systemColour(windowColourAttribute);
  std::int32_t selection = port.systemColour(selectionColourAttribute);
  int top = rowTop(e, viewRow);
  int bottom = top + e.rowHeight;
  int x = e.textLeft - e.scrollX;
  std::size_t offset = 0;
  const int row = e.topLine + viewRow - 1;
  port.fillRect(e.bookmarksShown ? marginWidth : 0, top, e.textLeft, bottom, window);
  port.rowBackgroundPainted(row, top, x - e.textLeft);
  for (const Run& run : look.runs) {
    // A run of length 0 ends the list, so an end-of-row run needs a non-zero length to be painted.
    if (run.length == 0) break;
    const std::optional<PaintPort::OwnerColours> owner = port.ownerRunColours(row);
    if (run.attribute == endOfRow || run.attribute == endOfRowSelected) {
      // When the text has scrolled off to the left, x lies before the text area. With textLeft 20,
      // scrollX 100 and text 50 wide, x is -30 and the fill starts at 20, sparing the left strip.
      x = std::max(x, e.textLeft);
      const bool selected = run.attribute == endOfRowSelected;
      port.fillRect(x, top, e.clientWidth + 1, bottom, selected ? selection : owner ? owner->fill : window);
      break;
    }
    // substr throws when its start lies past the end, so the offset is capped; a length that is
    // too long is cut by substr itself.
    std::u16string_view text =
        std::u16string_view(look.text).substr(std::min(offset, look.text.size()), run.length);
    int w = e.metrics.width(text);
    // A run that ends at or before textLeft is scrolled out of view and only moves x and offset
    // on.
    if (x + w > e.textLeft) {
      int type = look.coloringType;
      // A proportional font paints bold attributes in the regular weight.
      bool bold = e.module.colours.bold(type, run.attribute) && !e.proportionalFont;
      const bool selected = run.attribute == selectedText;
      // The owner's colours hold for every run but the selected text.
      const bool ownerColours = owner && !selected;
      std::int32_t fore = ownerColours ? owner->fore : e.module.colours.foreColour(type, run.attribute);
      std::int32_t back = ownerColours ? owner->back : e.module.colours.backColour(type, run.attribute);
      // The fill is one pixel wider than the text, and the next run's fill covers that extra
      // column.
      port.fillRect(x, top, x + w + 1, bottom, selected ? selection : ownerColours ? owner->fill : window);
      port.drawText(x, bottom - e.fontDescent, text, fore, back, bold);
      if (run.attribute == fieldText) port.drawLine(x, bottom - 1, x + w, bottom - 1, fore);
    }
    x += w;
    offset += static_cast<std::size_t>(run.length);
    if (x > e.clientWidth) break;
  }
}

// The y of a line's middle in the view.
int lineMiddle(const Editor& e, int line) {
  return (line - e.topLine + 1) * e.rowHeight + e.topOffset - e.rowHeight / 2;
}

// Starts and ends count units from 1, both inclusive: start 3 and end 5 run from the width of two
// units to the width of five.
void drawUnderlines(Editor& e, PaintPort& port, int line, LineMarks& marks) {
  const std::u16string text = e.readRow(line);
  const int length = static_cast<int>(text.size());
  const int y = (line - e.topLine + 1) * e.rowHeight + e.topOffset - 1;
  for (Underline& u : marks.underlines) {
    if (u.start - 1 >= length) continue;
    // This changes the stored underline: an end at or past the row's end becomes -1 for good, so
    // the underline follows the row's end if the row grows later.
    if (u.end >= length) u.end = -1;
    const int end = u.end == -1 ? length : u.end;
    int x1 = e.metrics.width(std::u16string_view(text).substr(0, std::max(u.start - 1, 0))) - e.scrollX;
    const int x2 = e.metrics.width(std::u16string_view(text).substr(0, std::max(end, 0))) - e.scrollX;
    // The underline is scrolled out to the left; one that is only partly out is cut at 0 below.
    if (x2 < 1) continue;
    x1 = std::max(x1, 0);
    port.drawDottedLine(x1 + 19, y, x2 + 19, y, u.colour);
    port.drawDottedLine(x1 + 22, y - 1, x2 + 22, y - 1, u.colour);
  }
}

} // namespace

void mark_DrawLines(Editor& e, PaintPort& port, int from, int to) {
  if (!e.bookmarks) return;
  auto& lines = e.bookmarks->lines;
  // Raising from to 1 keeps a negative value from becoming a huge unsigned key.
  for (auto at = lines.lower_bound(static_cast<std::uint32_t>(std::max(from, 1)));
       at != lines.end() && static_cast<int>(at->first) <= to; ++at) {
    const int line = static_cast<int>(at->first);
    LineMarks& marks = at->second;
    std::vector<int> types;
    for (int type = 0; type < 10; ++type)
      if (marks.ids[type]) types.push_back(type);
    if (!types.empty()) {
      const int y = lineMiddle(e, line);
      port.bookmarkMark(-1, y - 8, marginWidth, y + 8, types);
    }
    // A line can have underlines without any bookmark, so this stands outside the test on types.
    drawUnderlines(e, port, line, marks);
  }
}

// A zero row height must leave here, because the row numbers below are found by dividing by it.
void paint_Area(Editor& e, PaintPort& port, PaintRect area) {
  if (e.suspended || e.rowHeight == 0) return;
  bool fullWidth = area.left <= 0 && area.right >= e.clientWidth;
  int lastBottom = e.visibleRows * e.rowHeight + e.topOffset;
  // An area that is exactly the first or the last view row needs only that row, without the top
  // line and the fill below the text.
  if (fullWidth && area.top == e.topOffset && area.bottom == e.topOffset + e.rowHeight) {
    paint_Rows(e, port, 1, 1);
    return;
  }
  if (fullWidth && area.bottom == lastBottom && area.top == lastBottom - e.rowHeight) {
    paint_Rows(e, port, e.visibleRows, 1);
    return;
  }
  std::int32_t window = port.systemColour(windowColourAttribute);
  if (area.top <= e.topOffset && area.bottom >= e.topOffset)
    port.drawLine(area.left, e.topOffset - 1, area.right, e.topOffset - 1, window);
  int textBottom = e.lineCount * e.rowHeight + e.topOffset;
  if (textBottom < area.bottom)
    port.fillRect(area.left, textBottom, area.right, area.bottom, window);
  else if (lastBottom < area.bottom)
    port.fillRect(area.left, lastBottom, area.right, area.bottom, window);
  // With rowHeight 16 and topOffset 20, an area from 40 to 70 gives first 2 and count (50 + 15) /
  // 16 - 2 + 1 = 3, so partly covered rows are included. The maximum handles areas that start
  // above the rows.
  int first = std::max((area.top - e.topOffset) / e.rowHeight + 1, 1);
  int count = (area.bottom - e.topOffset + e.rowHeight - 1) / e.rowHeight - first + 1;
  if (count > 0) paint_Rows(e, port, first, count);
}

void paint_Rows(Editor& e, PaintPort& port, int first, int count) {
  int row = e.topLine + first - 1;
  if (row <= e.lineCount && !e.suspended) {
    // The state before the first row is fetched once, ahead of the loop, and handed to each row's
    // look.
    std::uint32_t state = paint_StateBefore(e, row);
    for (int k = 0; k < count && row + k <= e.lineCount; ++k)
      paintRow(e, port, paint_RowLook(e, row + k, state, true), first + k);
  }
  // The margin is painted even when the view rows lie past the last line.
  paint_Margin(e, port, first, count);
}

// With the middle at 28, the right arrow has a shaft from y 24 to 32, a head from 20 to 36 that
// starts at x 8, and its tip at x 16. The left arrow mirrors it with the tip at -1.
std::vector<PaintPoint> paint_ArrowPoints(const Editor& e, int viewRow) {
  int m = viewRow * e.rowHeight + e.topOffset - e.rowHeight / 2;
  int l = -1;
  int r = marginWidth;
  int t = m - 8;
  int b = m + 8;
  int mx = (l + r) / 2;
  int my = (t + b) / 2;
  int q = (b - t) / 4;
  if (e.cursorDirection == 0)
    return {{l, my - q}, {mx + 1, my - q}, {mx + 1, t}, {r, my}, {mx + 1, b}, {mx + 1, my + q}, {l, my + q}};
  return {{r, my - q}, {mx, my - q}, {mx, t}, {l, my}, {mx, b}, {mx, my + q}, {r, my + q}};
}

void paint_Margin(Editor& e, PaintPort& port, int first, int count) {
  if (!e.bookmarksShown) return;
  std::int32_t margin = port.systemColour(marginColourAttribute);
  port.fillRect(-1, 0, marginWidth, e.clientHeight + 1, margin);
  int firstRow = e.topLine + first - 1;
  // The last row is inclusive: topLine 10, first 2 and count 3 give rows 11 to 13.
  int lastRow = e.topLine + first + count - 2;
  mark_DrawLines(e, port, firstRow, lastRow);
  if (e.cursorLine < firstRow || e.cursorLine > lastRow || e.cursorLine == 0) return;
  std::int32_t c = e.cursorColor;
  // The sum of the three colour bytes runs from 0 to 765. The default green gives 255 and gets the
  // margin's colour as outline, while 0xFFFF00 gives 510 and a black one.
  int brightness = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
  // A bright arrow gets a black outline, a dark one the margin's.
  port.drawPolygon(paint_ArrowPoints(e, e.cursorLine - e.topLine + 1), c, brightness > 400 ? 0 : margin);
}

// Black cannot be chosen, since low 24 bits of 0 select green. The row is not checked here;
// paint_Margin skips an arrow outside the painted rows.
void edit_SetCursorToLine(Editor& e, int row, std::int32_t colour, int direction) {
  e.cursorLine = row;
  e.cursorColor = (colour & 0xFFFFFF) != 0 ? colour : 0x00FF00;
  e.cursorDirection = direction;
}

void edit_SetCursorNone(Editor& e) {
  e.cursorLine = 0;
  e.cursorColor = 0x00FF00;
}

void edit_SetLeftMargin(Editor& e, int width) {
  e.textLeft = width + 4;
}

// This is a flag and not a count, so one edit_Resume ends any number of suspends.
void edit_Suspend(Editor& e) {
  e.suspended = 1;
}

// Nothing is repainted here, so areas skipped in the meantime need a new paint request.
void edit_Resume(Editor& e) {
  e.suspended = 0;
}

} // namespace cvx::edit
