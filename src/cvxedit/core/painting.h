// Painting an editor's view through a PaintPort: the line under the status line, the rows with
// their colour runs and the selection, the space below the text, and the left margin with the
// margin arrow.
#pragma once

#include "cvxedit/core/paintPort.h"

#include <vector>

namespace cvx::edit {

class Editor;

struct PaintRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The reaction to a paint event for the area (client coordinates); nothing while suspended.
void paint_Area(Editor& editor, PaintPort& port, PaintRect area);
// Paints `count` view rows from view row `first` (1-based), then their margin.
void paint_Rows(Editor& editor, PaintPort& port, int firstViewRow, int count);
// The margin (when the bookmark margin is shown) of the view rows, with the margin arrow.
void paint_Margin(Editor& editor, PaintPort& port, int firstViewRow, int count);
// The bookmark marks and the underlines of the lines from..to (underline ends beyond a line's
// end become "to the end").
void mark_DrawLines(Editor& editor, PaintPort& port, int from, int to);
// The seven points of the margin arrow on a view row.
std::vector<PaintPoint> paint_ArrowPoints(const Editor& editor, int viewRow);

// The margin arrow: on a row (0 none), its colour (0x00FF00 green when the low 24 bits are 0)
// and direction (0 right, else left).
void edit_SetCursorToLine(Editor& editor, int row, std::int32_t colour, int direction = 0);
void edit_SetCursorNone(Editor& editor);
// The text starts `width` + 4 pixels from the left.
void edit_SetLeftMargin(Editor& editor, int width);
// Paint events paint nothing from Suspend to Resume.
void edit_Suspend(Editor& editor);
void edit_Resume(Editor& editor);

} // namespace cvx::edit
