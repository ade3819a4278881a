// The editing primitives of the plain store.
#include "cvxedit/core/editCommands.h"

#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/wordSteps.h"
#include "cvxedit/core/wrapCommands.h"
#include "platform/charClass.h"

#include <algorithm>
#include <vector>

namespace cvx::edit {

namespace {

// Estimates from the length and the number of carriage returns: 250 characters with one return
// give 2 + 4 + 2 = 8.
std::int64_t chunksForText(std::u16string_view text) {
  std::int64_t lines = std::count(text.begin(), text.end(), u'\r') + 1;
  return static_cast<std::int64_t>(text.size()) / 117 + 2 * lines + 2;
}

char16_t changedCase(char16_t c, CaseChange how) {
  switch (how) {
  case CaseChange::upper:
    return platform::charUpper(c);
  case CaseChange::lower:
    return platform::charLower(c);
  default:
    return platform::isCharUpper(c) ? platform::charLower(c) : platform::charUpper(c);
  }
}

Selection inactive(Selection s) {
  s.on = 0;
  return s;
}

Selection inTextOrder(const Selection& s) {
  return Selection::between(s.first(), s.last());
}

} // namespace

// Replaces characters one for one, so the length and the indices into the line stay the same. A
// line feed without a carriage return before it becomes a space here, not a line break.
std::u16string cmd_CleanLine(std::u16string_view line, bool hyperMode) {
  std::u16string out(line);
  for (char16_t& c : out) {
    if (c == u'\t') continue;
    if (hyperMode && (c == unitFieldOpen || c == unitFieldSeparator || c == unitFieldClose)) continue;
    if (c < 32 || (c >= 127 && c <= 159)) c = u' ';
  }
  return out;
}

std::vector<std::u16string> cmd_SplitInsertedLines(std::u16string_view text, bool hyper) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // Runs one step past the end so that the last line is stored even when empty: "ab\r\n" gives
  // "ab" and "", and empty text gives one empty line.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\r') {
      lines.push_back(cmd_CleanLine(text.substr(start, i - start), hyper));
      if (i < text.size() && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

// Takes both selections from the current state, so it must be called before the edit if the record
// is to hold the earlier selection.
UndoRecord cmd_RecordOf(const Editor& e, int kind) {
  UndoRecord r;
  r.kind = kind;
  r.selectionBefore = e.selection;
  r.selectionAfter = e.selection;
  return r;
}

// Reads e.selection as the selection after the edit, so the caller must set that first.
void cmd_RecordInsertion(Editor& e, std::u16string_view text, const Selection& selectionBefore, Place before,
                         Place after) {
  UndoRecord r;
  r.kind = undoInsertText;
  r.text3 = std::u16string(text);
  r.selectionBefore = selectionBefore;
  r.selectionAfter = e.selection;
  e.pushUndo(std::move(r), before, after);
}

// Puts the text between the two halves of the caret row and leaves the selection on the inserted
// range. Inserting "X\rYZ" at column 3 of "abcd" gives "abX" and "YZcd", with the end at column 3
// of the second row.
void cmd_InsertText(Editor& e, bool recordUndo, bool keepView, std::u16string_view text) {
  if (e.wrapStore) {
    cmd_InsertTextWrapped(e, recordUndo, keepView, text);
    return;
  }
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  if (e.selection.active()) {
    // The selected text is removed only when undo is recorded, and then under its own record,
    // ahead of the insertion's. Without recording, the text stays and the selection is just
    // dropped.
    if (recordUndo) {
      cmd_TakeSelection(e, true, true, false, false);
      // The removal moved the caret, so the insertion point is read again.
      before = e.caret();
      selectionBefore = inactive(selectionBefore);
    }
  }
  e.selection.on = 0;
  if (text.empty()) return;

  int line = e.caretLine();
  std::u16string row = e.readRow(line);
  bool hyper = e.hyperMode != 0;
  int index = line_RawIndex(row, e.caretColumn, hyper);
  if (hyper) {
    // Nothing goes inside a hyperfield (nor directly before its opening marker).
    bool inside = false;
    for (int r = 0; r < static_cast<int>(row.size()) && r <= index; ++r) {
      if (row[r] == unitFieldOpen) inside = true;
      if (row[r] == unitFieldClose) inside = false;
    }
    if (inside) return;
  }
  // Requested before the first write. The row's own length counts too, because its tail may be
  // written again in another row.
  e.reserveChunks(chunksForText(text) + static_cast<std::int64_t>(row.size()) / 117);

  mark_SetAnchor(e, false, false);
  mark_BeginBatch(e);
  std::u16string tail = row.substr(index);
  row.resize(index);
  std::vector<std::u16string> lines = cmd_SplitInsertedLines(text, hyper);
  int lastLine = line + static_cast<int>(lines.size()) - 1;
  std::u16string lastText = lines.size() == 1 ? row + lines[0] : lines.back();
  // Measured before the tail is attached, so the column falls right after the inserted text. It
  // counts visible characters, not raw ones.
  int endColumn = line_VisibleLength(lastText, hyper) + 1;
  if (lines.size() == 1) {
    e.writeRow(line, row + lines[0] + tail);
  } else {
    e.writeRow(line, row + lines[0]);
    for (std::size_t k = 1; k < lines.size(); ++k) {
      // Each new row goes in after the one just written, which keeps the lines in order.
      e.insertRowAfter(line + static_cast<int>(k) - 1);
      e.writeRow(line + static_cast<int>(k), k + 1 == lines.size() ? lines[k] + tail : lines[k]);
    }
  }
  e.recolour(line, lastLine);
  Place after{lastLine, endColumn};
  if (!keepView) e.placeCaret(after.row, after.column);
  // Must come before cmd_RecordInsertion, which stores this as the selection after the edit.
  e.selection = Selection::between(before, after);
  if (recordUndo) cmd_RecordInsertion(e, text, selectionBefore, before, after);
  mark_EndBatch(e);
}

// Returns nullopt only when the plain store has no active selection; with noCopy the result is an
// empty string. Taking column 3 of "hello" to column 3 of "world", with "big" between, yields
// "llo\r\nbig\r\nwo" and leaves the single row "herld".
std::optional<std::u16string> cmd_TakeSelection(Editor& e, bool remove, bool recordUndo, bool recolourOnly,
                                                bool noCopy) {
  if (e.wrapStore) return cmd_TakeSelectionWrapped(e, remove, recordUndo, noCopy);
  if (!e.selection.active()) return std::nullopt;
  Place before = e.caret();
  // The record keeps the selection in text order, whichever end the caret was on.
  Selection selectionBefore = inTextOrder(e.selection);
  Place first = e.selection.first();
  Place last = e.selection.last();
  int s = std::clamp(first.row, 1, e.lineCount);
  int en = std::clamp(last.row, 1, e.lineCount);
  bool hyper = e.hyperMode != 0;
  std::u16string startRow = e.readRow(s);
  std::u16string endRow = s == en ? startRow : e.readRow(en);
  // Columns count visible characters, so they are turned into raw indices before any substr or
  // erase.
  int a = line_RawIndex(startRow, first.column, hyper);
  int b = line_RawIndex(endRow, last.column, hyper);

  std::u16string copy;
  if (s == en) {
    if (b > a) copy = startRow.substr(a, b - a);
  } else {
    copy = startRow.substr(a) + u"\r\n";
    for (int r = s + 1; r < en; ++r) copy += e.readRow(r) + u"\r\n";
    copy += endRow.substr(0, b);
  }
  if (remove) {
    mark_SetAnchor(e, true, false);
    mark_BeginBatch(e);
    if (s == en) {
      if (b > a) startRow.erase(a, b - a);
      e.writeRow(s, startRow);
    } else {
      e.writeRow(s, startRow.substr(0, a) + endRow.substr(b));
      // Removes the same row number each time, since the rows below move up after each removal.
      for (int r = s + 1; r <= en; ++r) e.removeRow(s + 1);
    }
    if (recolourOnly) {
      e.recolour(s, s);
    } else {
      e.recolour(s, s);
      // The column is worked out again from the rewritten row, because the raw index of the cut is
      // what stays fixed.
      e.showCaretAt(s, line_ColumnOfRaw(e.readRow(s), a, hyper), e.visibleRows / 2 + 1);
    }
    mark_EndBatch(e);
  }
  // Also reached by a plain copy, which therefore ends the selection too.
  e.selection.on = 0;
  if (recordUndo && (remove || noCopy)) {
    UndoRecord r;
    r.kind = undoDeleteText;
    r.text3 = copy;
    r.selectionBefore = selectionBefore;
    r.selectionAfter = inactive(selectionBefore);
    e.pushUndo(std::move(r), before, {s, first.column});
  }
  // Affects only the return value; the undo record above already holds the full text.
  if (noCopy) return std::u16string();
  return copy;
}

void cmd_ChangeCase(Editor& e, CaseChange how, bool recordUndo) {
  if (!e.selection.active()) return;
  Place first = e.selection.first();
  Place last = e.selection.last();
  int s = std::clamp(first.row, 1, e.lineCount);
  int en = std::clamp(last.row, 1, e.lineCount);
  bool hyper = e.hyperMode != 0;
  // Upper and lower case cannot be undone by the opposite change, since "aB" and "AB" both become
  // "AB", so the old rows are saved whole. Reversing makes no record here.
  if (recordUndo && how != CaseChange::reverse) {
    UndoRecord r;
    r.kind = how == CaseChange::upper ? undoUpperCase : undoLowerCase;
    for (int row = s; row <= en; ++row) {
      r.text3 += e.readRow(row);
      // Each row is closed by a null character, so "ab" and "c" are stored as "ab\0c\0".
      r.text3.push_back(0);
    }
    r.selectionBefore = inTextOrder(e.selection);
    r.selectionAfter = r.selectionBefore;
    e.pushUndo(std::move(r), e.caret(), e.caret());
  }
  for (int row = s; row <= en; ++row) {
    std::u16string text = e.readRow(row);
    int visibleLength = line_VisibleLength(text, hyper);
    int from = row == s ? first.column : 1;
    // The end is exclusive: a selection up to column 3 changes columns 1 and 2. The cap keeps it
    // within the visible text.
    int to = row == en ? last.column : visibleLength + 1; // exclusive
    to = std::min(to, visibleLength + 1);
    // Walk the row: a row is changed only when no hyperfield lies in (or after a change inside)
    // the range, so hyperfields keep their texts.
    bool changed = false;
    bool refused = false;
    bool hidden = false;
    int column = 1;
    // Changes go into a copy, so a row refused halfway is left as it was.
    std::u16string result = text;
    for (std::size_t k = 0; k < text.size() && column < to; ++k) {
      char16_t u = text[k];
      if (hyper && (u == unitFieldOpen || u == unitFieldSeparator || u == unitFieldClose)) {
        if (u == unitFieldSeparator) hidden = true;
        if (u == unitFieldClose) hidden = false;
        // Markers take up no column. A field that ends before the range is passed over, while one
        // that opens inside the range, or any marker met after a change, refuses the whole row. A
        // marker right after the range is not reached, because the loop stops at `to`.
        if (changed || (u == unitFieldOpen && column >= from)) {
          refused = true;
          break;
        }
        continue;
      }
      if (hidden) continue;
      if (column >= from) {
        result[k] = changedCase(u, how);
        changed = true;
      }
      ++column;
    }
    if (!refused && result != text) e.writeRow(row, result);
  }
  e.recolour(s, en);
}

// At or past the end of a row, joins the next row on; at the end of the last row it does nothing
// and records nothing.
void cmd_DeleteChar(Editor& e, bool recordUndo) {
  if (e.wrapStore) {
    cmd_DeleteCharWrapped(e, recordUndo);
    return;
  }
  if (e.selection.active()) {
    cmd_TakeSelection(e, true, recordUndo, false, false);
    return;
  }
  int line = e.caretLine();
  Place caret = e.caret();
  std::u16string row = e.readRow(line);
  int length = static_cast<int>(row.size());
  UndoRecord r = cmd_RecordOf(e, undoDeleteChar);
  if (e.caretColumn <= length) {
    r.char1 = row[e.caretColumn - 1];
    row.erase(e.caretColumn - 1, 1);
    e.writeRow(line, row);
    e.recolour(line, line);
  } else if (line < e.lineCount) {
    std::u16string next = e.readRow(line + 1);
    e.writeRow(line, row + next);
    e.removeRow(line + 1);
    e.recolour(line, line);
    // The caret may have stood beyond the row's end, so it is moved to the seam: column 4 after
    // "abc". The record then uses that place both as before and after.
    e.placeCaret(line, length + 1);
    // Code 13 marks a joined row, as opposed to a deleted character.
    r.char1 = 13;
    caret = e.caret();
  } else {
    return;
  }
  if (recordUndo) e.pushUndo(std::move(r), caret, caret);
}

// At column 1 the row is joined to the one above and the caret lands on the seam: "ab" over "cd"
// gives "abcd" with the caret at column 3.
void cmd_Backspace(Editor& e, bool recordUndo) {
  if (e.wrapStore) {
    cmd_BackspaceWrapped(e, recordUndo);
    return;
  }
  if (e.selection.active()) {
    cmd_TakeSelection(e, true, recordUndo, false, false);
    return;
  }
  int line = e.caretLine();
  int column = e.caretColumn;
  if (line == 1 && column == 1) return;
  Place before = e.caret();
  std::u16string row = e.readRow(line);
  int length = static_cast<int>(row.size());
  UndoRecord r = cmd_RecordOf(e, undoDeleteChar);
  if (column >= 2 && column <= length + 1) {
    r.char1 = row[column - 2];
    row.erase(column - 2, 1);
    e.writeRow(line, row);
    e.recolour(line, line);
    e.placeCaret(line, column - 1);
  } else if (column == 1) {
    std::u16string previous = e.readRow(line - 1);
    int previousLength = static_cast<int>(previous.size());
    e.writeRow(line - 1, previous + row);
    e.removeRow(line);
    e.recolour(line - 1, line - 1);
    e.placeCaret(line - 1, previousLength + 1);
    r.char1 = 13;
  } else {
    r.kind = undoCaret;
  }
  if (recordUndo) e.pushUndo(std::move(r), before, e.caret());
}

// Splits the row at the caret. With indentMode, Enter at column 4 of "  foo" leaves "  f" and "
// oo", with the caret at column 3.
void cmd_Enter(Editor& e, bool insertMode, bool indentMode, bool recordUndo) {
  if (e.wrapStore) {
    cmd_EnterWrapped(e, insertMode, indentMode, recordUndo);
    return;
  }
  if (e.selection.active()) cmd_TakeSelection(e, true, recordUndo, false, false);
  int line = e.caretLine();
  int column = e.caretColumn;
  Place before = e.caret();
  std::u16string row = e.readRow(line);
  int length = static_cast<int>(row.size());
  // In overwrite mode a row is added only from the end of the last row; elsewhere Enter just moves
  // the caret to the start of the next row.
  bool newRow = insertMode || (line == e.lineCount && column > length);
  std::u16string indent;
  UndoRecord r = cmd_RecordOf(e, undoCaret);
  if (newRow) {
    if (indentMode) {
      std::size_t lead = 0;
      while (lead < row.size() && (row[lead] == u' ' || row[lead] == u'\t')) ++lead;
      // The indent is no wider than what stands before the caret. Otherwise Enter inside the
      // leading blanks would push the text further right.
      indent = row.substr(0, std::min<std::size_t>(lead, std::max(column - 1, 0)));
    }
    e.reserveChunks(4 + static_cast<std::int64_t>(row.size()) / 117);
    int cut = std::min(column - 1, length);
    e.insertRowAfter(line);
    if (column > length) {
      e.writeRow(line + 1, indent);
    } else {
      e.writeRow(line + 1, indent + row.substr(cut));
      e.writeRow(line, row.substr(0, cut));
    }
    e.recolour(line, line + 1);
    r.kind = undoInsertChar;
    r.char2 = 13;
    r.enterFlag = 1;
    // Keeps the number of blanks added by the indent, which the carriage return in char2 does not
    // show.
    r.indentCount = static_cast<int>(indent.size());
  } else {
    r.kind = undoCaret;
  }
  e.scrollX = 0;
  // False only when overwriting inside the last row, where the caret has no row to move to.
  if (line < e.lineCount) e.placeCaret(line + 1, static_cast<int>(indent.size()) + 1);
  if (recordUndo) e.pushUndo(std::move(r), before, e.caret());
}

void cmd_TypeChar(Editor& e, char16_t character, bool insertMode, bool recordUndo) {
  if (e.wrapStore) {
    cmd_TypeCharWrapped(e, character, insertMode, recordUndo);
    return;
  }
  if (e.selection.active()) cmd_TakeSelection(e, true, recordUndo, false, false);
  int line = e.caretLine();
  Place before = e.caret();
  // A reference to the editor's own buffer, reused between keystrokes. Nothing may refill typedRow
  // before writeRow has used it.
  std::u16string& row = e.typedRow;
  e.readRowInto(line, row);
  // A caret beyond the row's end is pulled back, with no padding: typing at column 6 of "abc"
  // appends at index 3 and puts the caret at column 5.
  int index = std::min(e.caretColumn - 1, static_cast<int>(row.size()));
  e.reserveChunks(2);
  UndoRecord r = cmd_RecordOf(e, insertMode ? undoInsertChar : undoOverwriteChar);
  // The character at the caret is kept in insert mode as well; 0 means the new one was appended.
  r.char1 = index < static_cast<int>(row.size()) ? row[index] : 0;
  r.char2 = character;
  if (insertMode || index >= static_cast<int>(row.size()))
    row.insert(row.begin() + index, character);
  else
    row[index] = character;
  mark_Suspend(e, true);
  e.writeRow(line, row);
  mark_Suspend(e, false);
  e.recolour(line, line);
  e.placeCaret(line, index + 2);
  if (recordUndo) e.pushUndo(std::move(r), before, e.caret());
}

// Cuts the row between the caret and the boundary found by word_Step. In "foo bar", going back
// from column 8 to boundary 5 leaves "foo ".
void cmd_DeleteWord(Editor& e, bool forward) {
  if (e.wrapStore) {
    cmd_DeleteWordWrapped(e, forward);
    return;
  }
  int line = e.caretLine();
  int column = e.caretColumn;
  std::u16string row = e.readRow(line);
  int boundary = column;
  if (word_Step(e, row, column, forward, true, false, boundary) != 0) {
    // The boundary lies beyond this row: a neighbouring row exists, so the command joins rows
    // (or, going back from inside the row, deletes to its start).
    bool neighbour = forward ? line < e.lineCount : line > 1;
    if (neighbour) {
      if (!forward && column > 1) {
        boundary = 1;
      } else {
        if (forward)
          cmd_DeleteChar(e, true);
        else
          cmd_Backspace(e, true);
        // The called command pushes its own undo record, so none is added here.
        return;
      }
    }
  }
  Place before = e.caret();
  int length = static_cast<int>(row.size());
  UndoRecord r;
  r.kind = undoReplaceLine;
  r.text1 = row;
  r.selectionBefore = e.selection;
  r.selectionAfter = e.selection;
  if (forward) {
    int from = std::min(column - 1, length);
    int to = std::min(boundary - 1, length);
    if (to > from) row.erase(from, to - from);
  } else {
    // Beyond the row's end there is no text to delete, so the caret moves to the boundary and only
    // that move is recorded.
    if (column > length + 1) {
      e.placeCaret(line, boundary);
      e.pushUndo(cmd_RecordOf(e, undoCaret), before, e.caret());
      return;
    }
    int from = std::min(boundary - 1, length);
    int to = std::min(column - 1, length);
    if (to > from) row.erase(from, to - from);
  }
  // text1 and text2 hold the whole row before and after, so the record does not depend on which
  // characters went.
  r.text2 = row;
  e.writeRow(line, row);
  e.recolour(line, line);
  if (!forward) e.placeCaret(line, boundary);
  e.pushUndo(std::move(r), before, e.caret());
}

// With the caret at column 4 of "abcdef", toStart leaves "def" and the other direction leaves
// "abc".
void cmd_DeleteToLineEdge(Editor& e, bool toStart) {
  if (e.wrapStore) {
    cmd_DeleteToLineEdgeWrapped(e, toStart);
    return;
  }
  int line = e.caretLine();
  Place before = e.caret();
  std::u16string row = e.readRow(line);
  int length = static_cast<int>(row.size());
  UndoRecord r;
  r.kind = undoReplaceLine;
  r.text1 = row;
  r.selectionBefore = e.selection;
  r.selectionAfter = e.selection;
  if (toStart) {
    row = e.caretColumn - 1 < length ? row.substr(e.caretColumn - 1) : std::u16string();
    e.scrollX = 0;
  } else {
    // The minimum matters when the caret is past the end, where resize would pad the row with null
    // characters.
    row.resize(std::min(e.caretColumn - 1, length));
  }
  r.text2 = row;
  e.writeRow(line, row);
  e.recolour(line, line);
  if (toStart) e.placeCaret(line, 1);
  e.pushUndo(std::move(r), before, e.caret());
}

void cmd_DeleteLine(Editor& e, bool recordUndo) {
  // In the word-wrap store a row that is only part of its logical line goes by its own rule.
  if (e.wrapStore && cmd_DeleteLineWrapped(e, recordUndo)) return;
  int line = e.caretLine();
  std::u16string row = e.readRow(line);
  if (e.lineCount == 1 && row.empty()) return;
  Place before = e.caret();
  UndoRecord r;
  r.kind = undoDeleteLine;
  r.text2 = row;
  r.selectionBefore = e.selection;
  r.selectionAfter = e.selection;
  // The only row is emptied instead of removed, so the text keeps at least one row; lineNumber -1
  // tells this case from a real removal.
  if (e.lineCount == 1) {
    e.writeRow(1, u"");
    e.recolour(1, 1);
    e.placeCaret(1, 1);
    r.lineNumber = -1;
  } else {
    mark_SetAnchor(e, false, true);
    e.removeRow(line);
    // After the last row is deleted, the caret goes to the new last row, with its column limited
    // to one past that row's end.
    int current = std::min(line, e.lineCount);
    e.recolour(current, current);
    int length = e.rowLength(current);
    e.placeCaret(current, std::min(e.caretColumn, length + 1));
    r.lineNumber = line;
  }
  if (recordUndo) e.pushUndo(std::move(r), before, e.caret());
}

} // namespace cvx::edit
