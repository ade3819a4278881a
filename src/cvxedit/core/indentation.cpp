// The Tab key: re-indenting a row (blank mode) or inserting tabs (tab mode), also over the rows
// of a selection.
#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// Carries out the Tab key for the caret's row or for each row of a selection. Without a selection,
// blank mode rebuilds the row's leading blanks up to an indent stop, while tab mode inserts tabs
// or, with Shift, walks the caret left; blanks at the row's end may then be trimmed. With a
// selection, edit_TabKey switches it off, handles the rows from top to bottom and builds it again
// from the changes of its first and last row.
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string fillIndent(const EditorModule& m, int columns) {
  std::u16string out;
  if (m.tabMode) {
    while (columns > m.tabSize) {
      out.push_back(u'\t');
      columns -= m.tabSize;
    }
  }
  // Guards the cast: a negative count would become a huge size.
  out.append(static_cast<std::size_t>(std::max(columns, 0)), u' ');
  return out;
}

void insertAtCaret(Editor& e, std::u16string_view text) {
  if (text.empty()) return;
  cmd_InsertText(e, true, false, text);
  e.selection.on = 0;
}

// Returns the change of indentation in display columns.
int reindentRow(Editor& e, bool unindent) {
  EditorModule& m = e.module;
  int line = e.caretLine();
  int caretColumn = e.caretColumn;
  int insertMode = e.insertMode;
  std::u16string text = e.readRow(line);
  std::size_t lead = 0;
  while (lead < text.size() && isBlank(text[lead])) ++lead;
  // The first column behind the leading blanks, counted from 1, where the row's text begins.
  int f = static_cast<int>(lead) + 1;
  if (lead == 0 && unindent) return 0;
  int d = line_DisplayColumn(text, f, m.tabSize, false);
  // Moves the text to the next or previous indent stop. With indent size 4, text at display column
  // 3 gains 2 to reach 5, and text at 7 loses 2 to reach 5; at 5, unindenting takes off 4.
  int change =
      unindent ? (d == 1 ? 0 : -(((d - 2) % m.indentSize) + 1)) : m.indentSize - ((d - 1) % m.indentSize);
  std::u16string fill = fillIndent(m, d + change - 1);
  // Insert mode makes the new blanks push the text right instead of overwriting it; the user's
  // mode is put back at the end.
  e.insertMode = 1;
  e.placeCaret(line, f);
  if (f > 1) cmd_DeleteToLineEdge(e, true);
  e.placeCaret(line, 1);
  insertAtCaret(e, fill);
  // Keeps the caret on its character: with 2 leading blanks replaced by 4, column 6 becomes 6 - 3
  // + 4 + 1 = 8. A caret inside the old blanks can come out below 1, hence the clamp.
  int column = caretColumn - f + static_cast<int>(fill.size()) + 1;
  column = std::clamp(column, 1, e.rowLength(line) + 1);
  e.placeCaret(line, column);
  e.insertMode = insertMode;
  return change;
}

void trimRightOfCaret(Editor& e) {
  int line = e.caretLine();
  std::u16string text = e.readRow(line);
  std::size_t keep = text.size();
  while (keep > 0 && isBlank(text[keep - 1])) --keep;
  // Does nothing when the caret stands beyond the first trailing blank, so blanks just inserted at
  // the row's end survive. In "ab" with two blanks, a caret up to column 3 lets them be cut, one
  // at 4 or 5 keeps them.
  if (keep == text.size() || static_cast<int>(keep) + 1 < e.caretColumn) return;
  int column = e.caretColumn;
  e.placeCaret(line, static_cast<int>(keep) + 1);
  cmd_DeleteToLineEdge(e, false);
  e.placeCaret(line, column);
}

void tabWithoutSelection(Editor& e, bool shift) {
  EditorModule& m = e.module;
  if (!m.tabMode) {
    reindentRow(e, shift);
  } else if (shift) {
    int line = e.caretLine();
    std::u16string text = e.readRow(line);
    int c = line_DisplayColumn(text, e.caretColumn, m.tabSize, false);
    int n = (((c - 1) / m.indentSize) + 1) * m.indentSize - c + 1;
    int target = n == m.indentSize ? e.caretColumn - m.indentSize - 1 : e.caretColumn + n - m.indentSize - 1;
    int column = e.caretColumn;
    while (column > 1 && column > target) {
      --column;
      // Passing one tab ends the walk, because a tab can already cover several display columns.
      if (column - 1 < static_cast<int>(text.size()) && text[column - 1] == u'\t') break;
    }
    e.placeCaret(line, std::clamp(column, 1, static_cast<int>(text.size()) + 1));
  } else if (m.tabSize < m.indentSize) {
    // Tab size 4 and indent size 10 give two tabs and two blanks.
    std::u16string fill(static_cast<std::size_t>(m.indentSize / m.tabSize), u'\t');
    fill.append(static_cast<std::size_t>(m.indentSize % m.tabSize), u' ');
    insertAtCaret(e, fill);
  } else {
    cmd_TypeChar(e, u'\t', e.insertMode != 0, true);
  }
  trimRightOfCaret(e);
}

} // namespace

void edit_TabKey(Editor& e, bool shift) {
  if (e.readOnly) return;
  if (!e.selection.active()) {
    tabWithoutSelection(e, shift);
    return;
  }
  Place first = e.selection.first();
  Place last = e.selection.last();
  // A selection that ends at column 1 of a later row holds no text of that row, so the row is left
  // alone.
  int lastRow = last.column == 1 && last.row > first.row ? last.row - 1 : last.row;
  int firstChange = 0;
  int lastChange = 0;
  // Switched off before the loop so that the row edits do not act on the selected text.
  e.selection.on = 0;
  for (int row = first.row; row <= lastRow; ++row) {
    e.placeCaret(row, 1);
    int change = e.module.tabMode ? 0 : reindentRow(e, shift);
    if (e.module.tabMode && !shift) insertAtCaret(e, u"\t"), change = 1;
    if (row == first.row) firstChange = change;
    if (row == last.row) lastChange = change;
  }
  // An end at column 1 stays there, so new indentation falls inside the selection. Other ends move
  // with their row: column 3 in a row that gained 4 becomes 7.
  int startColumn = first.column > 1 ? std::max(1, first.column + firstChange) : 1;
  int endColumn = last.column > 1 ? std::max(1, last.column + lastChange) : 1;
  endColumn = std::min(endColumn, e.rowLength(last.row) + 1);
  e.selection = Selection::between({first.row, startColumn}, {last.row, endColumn});
  e.placeCaret(last.row, endColumn);
}

} // namespace cvx::edit
