// The status line and the view geometry (see statusLine.h).
#include "cvxedit/core/statusLine.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"

#include <algorithm>
#include <string>

namespace cvx::edit {

namespace {

// Builds the status line's texts and positions from the editor's caret and mode flags, paints
// them, and fits the view's rows to the window size. Painting asks status_Fields afresh each time,
// so a changed mode, caption or offset shows with the next paint. The two halves meet in
// topOffset: it is the height painted here and is taken off the client height when rows are
// counted.
std::u16string number(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

} // namespace

void status_SetDefaults(Editor& e, int baseWidth, std::int32_t buttonFace) {
  StatusLineSettings& s = e.status;
  s = StatusLineSettings{};
  s.baseWidth = baseWidth;
  s.textColour = 0;
  s.backColour = buttonFace;
  // With baseWidth 8 the offsets are textLeft plus 120, 240, 360 and 480, so field 2 starts where
  // field 1 ends.
  for (int k = 0; k < 4; ++k) s.offsets[k] = baseWidth * 15 * (k + 1) + e.textLeft;
}

std::vector<StatusField> status_Fields(Editor& e, const TextMetrics& statusFont) {
  const StatusLineSettings& s = e.status;
  std::vector<StatusField> fields;
  int line = e.caretLine();
  int column = line_DisplayColumn(e.readRow(line), e.caretColumn, e.module.tabSize, e.hyperMode != 0);
  std::u16string position = number(line) + u":" + number(column);
  int fieldWidth = s.baseWidth * 15;
  // Centres the text in field 1: a 32-pixel text in a 120-pixel field starts 44 pixels right of
  // textLeft.
  fields.push_back({e.textLeft + (fieldWidth - statusFont.width(position)) / 2, position});
  fields.push_back({s.offsets[0], s.captions[e.insertMode ? 0 : 1]});
  fields.push_back({s.offsets[1], s.captions[e.autoIndent ? 2 : 3]});
  if (e.wrapStore) fields.push_back({s.offsets[2], s.captions[e.wrapOn ? 4 : 5]});
  // Read-only wins when both flags are set, as field 4 holds one caption.
  if (e.readOnly)
    fields.push_back({s.offsets[3], s.captions[7]});
  else if (e.modified)
    fields.push_back({s.offsets[3], s.captions[6]});
  return fields;
}

bool status_Paint(Editor& e, PaintPort& port, const TextMetrics& statusFont, int areaLeft, int areaRight) {
  if (e.topOffset == 0) return false;
  port.fillRect(areaLeft, 0, areaRight, e.topOffset, e.status.backColour);
  std::vector<StatusField> fields = status_Fields(e, statusFont);
  for (const StatusField& f : fields)
    port.drawText(f.x, e.topOffset - 6, f.text, e.status.textColour, e.status.backColour, true);
  return e.readOnly || e.modified;
}

void edit_SetStatusLineCaptions(Editor& e, const std::array<std::u16string, 8>& captions) {
  e.status.captions = captions;
}

void edit_SetStatusLineCaptionsOffsets(Editor& e, int offset1, int offset2, int offset3, int offset4) {
  e.status.offsets = {offset1, offset2, offset3, offset4};
}

void edit_SetStatusLineColor(Editor& e, std::int32_t textColour, std::int32_t backColour) {
  e.status.textColour = textColour;
  e.status.backColour = backColour;
}

int view_VisibleRows(const Editor& e) {
  if (e.rowHeight <= 0) return 0;
  return std::max(e.clientHeight - e.topOffset, 0) / e.rowHeight;
}

bool view_OnSize(Editor& e, int clientWidth, int clientHeight) {
  e.clientWidth = clientWidth;
  e.clientHeight = clientHeight;
  int rows = view_VisibleRows(e);
  // The client size is already stored here, but visibleRows, topLine and caretRow stay as they
  // were.
  if (rows == 0) return false;
  bool changed = rows != e.visibleRows;
  int line = e.caretLine();
  e.visibleRows = rows;
  // Keep the view filled: never space below the last line while earlier lines are hidden.
  if (e.lineCount < rows)
    e.topLine = 1;
  else if (e.topLine + rows - 1 > e.lineCount)
    e.topLine = e.lineCount - rows + 1;
  // The caret keeps its line; when the view no longer holds it, the view follows the caret.
  if (line - e.topLine + 1 > rows) e.topLine = line - rows + 1;
  e.caretRow = line - e.topLine + 1;
  return changed;
}

} // namespace cvx::edit
