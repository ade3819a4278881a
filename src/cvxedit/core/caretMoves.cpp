// Caret movement with the selection steps around it.
#include "cvxedit/core/caretMoves.h"

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/wordSteps.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Moves the caret and keeps the selection and the remembered x position in step with it.
// caret_Move first starts a selection or collapses one, then makes the move, and last writes the
// selection's new end or switches it off. When extending, a selection goes on only if its end is
// at the caret; otherwise a new one starts there. Moves between rows go through caret_KeepX.
void selectionBegin(Editor& e) {
  if (!e.selection.on || !(e.selection.end() == e.caret()))
    e.selection = Selection::between(e.caret(), e.caret());
}

void selectionEnd(Editor& e, bool extend) {
  if (extend) {
    e.selection.endRow = e.caretLine();
    e.selection.endColumn = e.caretColumn;
    e.selection.on = 1;
  } else {
    e.selection.on = 0;
  }
}

int visibleLength(Editor& e, int row) {
  return line_VisibleLength(e.readRow(row), e.hyperMode != 0);
}

} // namespace

void caret_KeepX(Editor& e, int row) {
  std::u16string text = e.readRow(row);
  bool hyper = e.hyperMode != 0;
  int n = line_VisibleLength(text, hyper);
  std::u16string expanded = line_ExpandTabs(text, e.module.tabSize, hyper);
  int column = n + 1;
  for (int c = 1; c <= n; ++c) {
    int display = line_DisplayColumn(text, c, e.module.tabSize, hyper) - 1;
    int left = e.metrics.width(std::u16string_view(expanded).substr(0, display));
    // Takes the first column whose left edge is at or beyond caretX. With plain characters 8 wide
    // and caretX 20, the edges 0, 8, 16, 24 give column 4; a row that is too short gives the place
    // after its end.
    if (left >= e.caretX) {
      column = c;
      break;
    }
  }
  int savedX = e.caretX;
  e.showCaretAt(row, column, e.caretRow + (row - e.caretLine()));
  // Restoring x lets the caret return to its old column after passing through a short row.
  e.caretX = savedX;
}

bool caret_Move(Editor& e, CaretMove move, bool extend) {
  Place before = e.caret();
  if (extend) selectionBegin(e);
  // Collapsing only picks the starting place; the move itself still follows from there.
  bool collapsing = !extend && e.selection.active() && !e.wrapStore;
  if (collapsing) {
    switch (move) {
    case CaretMove::left:
    case CaretMove::up:
    case CaretMove::pageUp:
      e.showCaretAt(e.selection.first().row, e.selection.first().column);
      break;
    case CaretMove::right:
    case CaretMove::down:
    case CaretMove::pageDown:
      e.showCaretAt(e.selection.last().row, e.selection.last().column);
      break;
    default:
      break;
    }
  }
  int line = e.caretLine();
  int column = e.caretColumn;
  switch (move) {
  case CaretMove::left:
    if (column > 1)
      e.placeCaret(line, column - 1);
    else if (line > 1)
      e.showCaretAt(line - 1, visibleLength(e, line - 1) + 1, e.caretRow - 1);
    break;
  case CaretMove::right:
    if (column > visibleLength(e, line)) {
      if (line < e.lineCount) {
        e.scrollX = 0;
        e.showCaretAt(line + 1, 1, e.caretRow + 1);
      }
    } else {
      e.placeCaret(line, column + 1);
    }
    break;
  case CaretMove::up:
    if (line > 1) caret_KeepX(e, line - 1);
    break;
  case CaretMove::down:
    if (line >= e.lineCount) {
      // On the last line a plain down does nothing, while extending selects to the line's end.
      if (extend) e.placeCaret(line, visibleLength(e, line) + 1);
    } else {
      caret_KeepX(e, line + 1);
    }
    break;
  case CaretMove::pageUp: {
    int target = std::max(1, line - e.visibleRows);
    if (target != line) {
      e.topLine = std::max(1, e.topLine - e.visibleRows);
      caret_KeepX(e, target);
    }
    break;
  }
  case CaretMove::pageDown: {
    int target = std::min(e.lineCount, line + e.visibleRows);
    if (target != line) caret_KeepX(e, target);
    break;
  }
  case CaretMove::wordLeft:
    word_MoveCaret(e, false);
    break;
  case CaretMove::wordRight:
    word_MoveCaret(e, true);
    break;
  case CaretMove::home:
    e.caretColumn = 1;
    e.scrollX = 0;
    e.caretX = 0;
    break;
  case CaretMove::end: {
    int n = visibleLength(e, line);
    if (n > 0) e.placeCaret(line, n + 1);
    break;
  }
  case CaretMove::fileHome:
    e.topLine = 1;
    e.caretRow = 1;
    e.caretColumn = 1;
    e.scrollX = 0;
    e.caretX = 0;
    break;
  case CaretMove::fileEnd:
    e.showCaretAt(e.lineCount, visibleLength(e, e.lineCount) + 1, e.visibleRows);
    break;
  }
  selectionEnd(e, extend);
  // Compares with the place before any collapse. False means only that the caret did not move; the
  // selection may still have changed.
  return !(e.caret() == before);
}

} // namespace cvx::edit
