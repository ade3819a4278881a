// The word-wrap store's layout: a logical line is cut into screen rows of at most the wrap
// width (a row may only break after a run of blanks, which stays at the end of the upper row;
// a word wider than the width keeps a row of its own), rows joined by soft breaks. Logical
// places name a logical line by its first row and a raw column (1-based) in its whole text.
#pragma once

#include "cvxedit/core/colourTables.h"
#include "cvxedit/core/selection.h"

#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class Editor;

// Where the next row starts in `text` (1-based, counted from the start of runs[firstRun]), or 0
// when the rest stays in one row; skip > 0 for the special branches of a 1000-unit run (the row
// then holds the units of `skip` runs).
int wrap_BreakRow(Editor& editor, int width, std::u16string_view text, const std::vector<Run>& runs,
                  std::size_t firstRun, int& skip);
// The rows of one logical line, at least one.
std::vector<std::u16string> wrap_Pieces(Editor& editor, std::u16string_view line);

struct LogicalLine {
  int firstRow = 1;
  std::vector<std::u16string> rows; // the stored texts of its rows
  std::u16string text() const;
  int lastRow() const { return firstRow + static_cast<int>(rows.size()) - 1; }
  // Raw units in the rows before the k-th (0-based) row.
  int offsetOf(std::size_t k) const;
};

// The logical line that holds the row.
LogicalLine wrap_LineAt(Editor& editor, int row);
// Whether the row ends with a soft break.
bool wrap_IsSoft(Editor& editor, int row);
Place wrap_ToLogical(Editor& editor, Place screen);
// A logical column just after a row's last unit stays at the end of that row.
Place wrap_ToScreen(Editor& editor, Place logical);
// Lays the logical lines out over rows firstRow..firstRow+rowCount-1, using those rows first and
// inserting or removing rows as needed. Returns the first row of each line written.
std::vector<int> wrap_Rewrite(Editor& editor, int firstRow, int rowCount,
                              const std::vector<std::u16string>& lines);
// Lays the whole text out again at the current wrap width.
void wrap_LayoutAll(Editor& editor);

// Word wrap on or off for an editor with the word-wrap store (the width becomes the client
// width less the scroll bar, or 32,000 pixels); false for other editors. The caret keeps its
// character position.
bool edit_SetWrap(Editor& editor, int flag);

} // namespace cvx::edit
