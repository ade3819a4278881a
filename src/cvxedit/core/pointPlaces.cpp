// Points, places and the qualified word at the caret (see pointPlaces.h).
#include "cvxedit/core/pointPlaces.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/wordSteps.h"

#include <algorithm>
#include <climits>

namespace cvx::edit {

namespace {

// The pixel left edge of each visible column 1..length + 1 of a row.
class ColumnEdges {
public:
  // The row is read and tab-expanded once here, so the repeated edge() calls of a search only
  // measure; the copy does not follow later edits to the row.
  ColumnEdges(Editor& e, int row) : e_(e), text_(e.readRow(row)) {
    hyper_ = e.hyperMode != 0;
    expanded_ = line_ExpandTabs(text_, e.module.tabSize, hyper_);
    if (hyper_) expanded_ = field_VisibleText(expanded_);
    length_ = line_VisibleLength(text_, hyper_);
  }
  int length() const { return length_; }
  int edge(int column) const {
    int display = line_DisplayColumn(text_, column, e_.module.tabSize, hyper_) - 1;
    // Units in front of the column: display column 5 measures the first 4 units. A column past the
    // end measures the whole row.
    std::size_t units =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(display, 0)), expanded_.size());
    return e_.metrics.width(std::u16string_view(expanded_).substr(0, units));
  }

private:
  Editor& e_;
  std::u16string text_;
  std::u16string expanded_;
  bool hyper_ = false;
  int length_ = 0;
};

// Pixel coordinates come from the caller: they are counted in 64 bits and clamped, so that no
// point, however far outside the window, overflows.
int viewRowOf(Editor& e, int y) {
  // Division truncates toward zero: with topOffset 20 and rowHeight 16, y 40 gives 20 / 16 + 1 =
  // 2, and y 10 still gives 1. The max avoids division by zero.
  long long rows = (static_cast<long long>(y) - e.topOffset) / std::max(e.rowHeight, 1) + 1;
  int viewRow = static_cast<int>(std::clamp<long long>(rows, INT_MIN, INT_MAX));
  // A point in the partly visible row below the last full one counts for that last full row.
  if (viewRow > e.visibleRows) --viewRow;
  return std::max(viewRow, 1);
}

} // namespace

int point_ColumnAt(Editor& e, int row, int x, int& leftEdge) {
  ColumnEdges edges(e, row);
  int target =
      static_cast<int>(std::clamp<long long>(static_cast<long long>(x) + e.scrollX - e.textLeft, 0, INT_MAX));
  // The last column whose left edge is not right of the target, by halving.
  int low = 1;
  int high = edges.length() + 1;
  // The middle rounds up so that low = middle always advances; with low 3 and high 4, rounding
  // down would loop forever.
  while (low < high) {
    int middle = (low + high + 1) / 2;
    if (edges.edge(middle) <= target)
      low = middle;
    else
      high = middle - 1;
  }
  leftEdge = edges.edge(low);
  if (low <= edges.length()) {
    int right = edges.edge(low + 1);
    // For a width of 7 the limit is 4: offsets 0..3 stay, 4..6 move on. Without the second test a
    // zero-width column would always move on.
    if (target - leftEdge >= (right - leftEdge + 1) / 2 && right > leftEdge) {
      ++low;
      leftEdge = right;
    }
  }
  return std::clamp(low, 1, edges.length() + 1);
}

void point_ToCaret(Editor& e, Point point) {
  // The row is settled first, because the column is measured in the text of the caret's line.
  e.caretRow = viewRowOf(e, point.y);
  if (e.caretLine() > e.lineCount) e.caretRow = std::max(e.lineCount - e.topLine + 1, 1);
  int leftEdge = 0;
  e.caretColumn = point_ColumnAt(e, e.caretLine(), point.x, leftEdge);
  e.caretX = leftEdge;
}

Point edit_GetCaretPoint(Editor& e) {
  int width = ColumnEdges(e, e.caretLine()).edge(e.caretColumn);
  // caretRow counts from 1, so this is the row's bottom edge: row 1 gives 36 with rowHeight 16 and
  // topOffset 20. Given back to viewRowOf, that y names the next row.
  return {e.textLeft + width - e.scrollX, e.caretRow * e.rowHeight + e.topOffset};
}

long long edit_GetPointPos(Editor& e, Point point, int& column, int& row) {
  // Tested first, because viewRowOf would turn a point above the text into row 1.
  if (point.y < e.topOffset)
    raiseEditorError(6903, u"edit_GetPointPos: There is no point position in window status bar");
  row = std::min(e.topLine + viewRowOf(e, point.y) - 1, e.lineCount);
  int leftEdge = 0;
  column = point_ColumnAt(e, row, point.x, leftEdge);
  long long position = line_PositionOf(e, row, column);
  if (position <= 0) raisePositionTooBig(u"edit_GetPointPos");
  return position;
}

int edit_GetLineHeight(Editor& e) {
  return e.rowHeight;
}

int edit_GetLastLineHeight(Editor& e) {
  return e.clientHeight - e.topOffset - e.visibleRows * e.rowHeight;
}

bool edit_GetWordWithClass(Editor& e, QualifiedWord& out) {
  // Clearing first means that a call without a word leaves only the row filled.
  out = QualifiedWord{};
  out.row = e.caretLine();
  std::u16string text = e.readRow(out.row);
  std::u16string line = e.hyperMode ? field_VisibleText(text) : text;
  int start = 0;
  int end = 0;
  int column = e.caretColumn;
  // The second try, one column back, finds the word when the caret stands just behind its last
  // unit.
  if (word_At(e, line, column, start, end) != 1 &&
      (column <= 1 || word_At(e, line, column - 1, start, end) != 1)) {
    return column > 0;
  }
  // Columns count from 1 and the end is exclusive: a word in columns 5..7 has start 5 and end 8,
  // giving substr(4, 3).
  out.word = line.substr(start - 1, end - start);
  out.wordStart = start;
  out.wordEnd = end;
  // "name:word" or "name::word": the name in front is the qualifier.
  int colon = start - 1; // the column of the unit in front of the word
  // In "ab::cd" the word starts at 5, so colon is 4; the second ":" moves before from 3 to 2, the
  // column of "b", where the qualifier is looked up.
  if (colon >= 1 && line[colon - 1] == u':') {
    int before = colon - 1;
    if (before >= 1 && line[before - 1] == u':') --before;
    int qualifierStart = 0;
    int qualifierEnd = 0;
    if (before >= 1 && word_At(e, line, before, qualifierStart, qualifierEnd) != 0) {
      out.qualifier = line.substr(qualifierStart - 1, qualifierEnd - qualifierStart);
      out.qualifierStart = qualifierStart;
      out.qualifierEnd = qualifierEnd;
    }
  }
  return true;
}

} // namespace cvx::edit
