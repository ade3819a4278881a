// The editing commands of the word-wrap store (see wrapCommands.h).
#include "cvxedit/core/wrapCommands.h"

#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/wordSteps.h"
#include "cvxedit/core/wrapLayout.h"

#include <algorithm>

namespace cvx::edit {

namespace {

// The caret in its logical line: the row's index in the line and the raw index in the row.
struct CaretInLine {
  LogicalLine line;
  std::size_t k = 0;
  int raw = 0;
  // The rows of a logical line are joined without separators, so the end of one row and the start
  // of the next are the same position: after a row of 6 units, raw 6 in it and raw 0 in the next
  // both give 6.
  int position() const { return line.offsetOf(k) + raw; } // 0-based in the line's text
  Place logical() const { return {line.firstRow, position() + 1}; }
};

// The result is a copy of the line's rows. After a rewrite its rows no longer match the screen,
// but firstRow and the logical places computed from it still hold, because a rewrite starts at the
// same first row.
CaretInLine caretInLine(Editor& e) {
  CaretInLine c;
  int row = std::clamp(e.caretLine(), 1, e.lineCount);
  c.line = wrap_LineAt(e, row);
  c.k = static_cast<std::size_t>(row - c.line.firstRow);
  c.raw = line_RawIndex(c.line.rows[c.k], e.caretColumn, e.hyperMode != 0);
  return c;
}

// Replaces all rows of the line by the layout of the new text. `line` must still have the row
// count that is on screen, since that count tells how many rows to replace.
void rewrite(Editor& e, const LogicalLine& line, std::u16string_view text) {
  wrap_Rewrite(e, line.firstRow, static_cast<int>(line.rows.size()), {std::u16string(text)});
}

// Deletes visible columns first..last of the line's k-th row (hyperfields only as wholes) and
// lays the line out again; the removed units, or nothing when a hyperfield would be cut.
std::optional<std::u16string> removeColumns(Editor& e, LogicalLine& line, std::size_t k, int first,
                                            int last) {
  std::u16string& row = line.rows[k];
  std::u16string removed;
  // Without this an empty row would pass column 0 on as the start of the range.
  first = std::max(first, 1); // a caret past an empty row's end asks for column 0
  if (last >= first) {
    if (e.hyperMode) {
      if (!field_DeleteVisibleRange(row, first, last, &removed)) return std::nullopt;
    } else {
      // Both ends are cut to the row's size, so a range beyond the text removes an empty string
      // instead of making substr throw.
      int a = std::min(first - 1, static_cast<int>(row.size()));
      int b = std::min(last, static_cast<int>(row.size()));
      removed = row.substr(a, b - a);
      row.erase(a, b - a);
    }
  }
  // The edit was made in the copied row, so joining the rows gives the new logical line. Only row
  // k has changed, and offsetOf(k) stays valid for the caller.
  rewrite(e, line, line.text());
  return removed;
}

// Whether the visible column lies in a hyperfield's visible text (2 at its first character when
// asked).
int fieldAt(Editor& e, std::u16string_view row, int column, bool firstCharacter) {
  if (!e.hyperMode) return 0;
  FieldSplit split(row);
  return split.hasFields ? field_At(split, column, firstCharacter) : 0;
}

void pushLogical(Editor& e, UndoRecord r, Place before, Place after) {
  e.pushUndo(std::move(r), before, after);
}

} // namespace

// Call it after the rewrite: the same logical place can fall on another row once the breaks have
// moved.
void wrap_PlaceLogical(Editor& e, Place logical) {
  Place screen = wrap_ToScreen(e, logical);
  e.placeCaret(screen.row, screen.column);
}

bool wrap_ReplaceAt(Editor& e, Place logical, std::u16string_view removed, std::u16string_view inserted) {
  LogicalLine line = wrap_LineAt(e, logical.row);
  std::u16string text = line.text();
  std::size_t at = static_cast<std::size_t>(std::max(logical.column, 1) - 1);
  // The size test comes first because compare throws when it starts beyond the end. A tail shorter
  // than `removed` compares as different, so nothing is changed then.
  if (at > text.size() || text.compare(at, removed.size(), removed) != 0) return false;
  text.replace(at, removed.size(), inserted);
  rewrite(e, line, text);
  return true;
}

// Inserts text of one or more lines at the caret and leaves the selection spanning it. The caret's
// logical line is cut into head and tail, the head goes before the first inserted line and the
// tail after the last, and all of them are laid out in one rewrite.
void cmd_InsertTextWrapped(Editor& e, bool recordUndo, bool keepView, std::u16string_view text) {
  Selection selectionBefore = e.selection;
  // The selected text is deleted only when undo is recorded, and that deletion gets a record of
  // its own before the insertion's. Without recording the selection is just switched off and its
  // text stays.
  if (e.selection.active() && recordUndo) {
    cmd_TakeSelectionWrapped(e, true, true, false);
    selectionBefore = Selection::between(selectionBefore.first(), selectionBefore.last());
    selectionBefore.on = 0;
  }
  e.selection.on = 0;
  if (text.empty()) return;
  // Must follow the deletion above, which moves the caret and may change the rows.
  CaretInLine c = caretInLine(e);
  bool hyper = e.hyperMode != 0;
  if (fieldAt(e, c.line.rows[c.k], e.caretColumn, false) != 0) return;
  std::vector<std::u16string> lines = cmd_SplitInsertedLines(text, hyper);
  std::u16string whole = c.line.text();
  int pos = c.position();
  std::u16string head = whole.substr(0, pos);
  std::u16string tail = whole.substr(pos);
  // The logical column after the inserted text, taken before head and tail are added to the lines.
  // In "abcd" with the caret after "ab", inserting "x" gives 2 + 1 + 1 = 4; inserting the two
  // lines "x" and "y" gives 0 + 1 + 1 = 2, as the head stays on the first line.
  int endColumn = static_cast<int>((lines.size() == 1 ? head.size() : 0) + lines.back().size()) + 1;
  lines.front() = head + lines.front();
  lines.back() += tail;
  std::vector<int> firsts = wrap_Rewrite(e, c.line.firstRow, static_cast<int>(c.line.rows.size()), lines);
  // Even the start is converted after the rewrite: the insertion can lengthen a word so that the
  // break before it moves and the start lands on another row.
  Place before = wrap_ToScreen(e, c.logical());
  Place after = wrap_ToScreen(e, {firsts.back(), endColumn});
  if (!keepView) e.placeCaret(after.row, after.column);
  e.selection = Selection::between(before, after);
  if (recordUndo) cmd_RecordInsertion(e, text, selectionBefore, before, after);
}

// Copies the selection and, with `remove`, deletes it. Both ends are turned into positions in
// their logical lines, so soft breaks leave no trace in the copy. It returns nothing when no
// selection is active or an end lies inside a hyperfield; the selection is switched off in every
// other case, also for a plain copy.
std::optional<std::u16string> cmd_TakeSelectionWrapped(Editor& e, bool remove, bool recordUndo, bool noCopy) {
  if (!e.selection.active()) return std::nullopt;
  Place before = e.caret();
  Selection ordered = Selection::between(e.selection.first(), e.selection.last());
  Place first = ordered.first();
  Place last = ordered.last();
  // A selection end inside a hyperfield's visible text takes nothing; at its first character
  // the opening marker belongs to the selection.
  auto rawOf = [&](Place p, int& raw) {
    std::u16string row = e.readRow(p.row);
    int at = fieldAt(e, row, p.column, true);
    raw = line_RawIndex(row, p.column, e.hyperMode != 0) - (at == 2 ? 1 : 0);
    return at != 1;
  };
  int rawFirst = 0;
  int rawLast = 0;
  if (!rawOf(first, rawFirst) || !rawOf(last, rawLast)) return std::nullopt;
  LogicalLine a = wrap_LineAt(e, first.row);
  LogicalLine b = wrap_LineAt(e, last.row);
  int from = a.offsetOf(static_cast<std::size_t>(first.row - a.firstRow)) + rawFirst;
  int to = b.offsetOf(static_cast<std::size_t>(last.row - b.firstRow)) + rawLast;
  std::u16string textA = a.text();
  std::u16string textB = b.firstRow == a.firstRow ? textA : b.text();
  std::u16string copy;
  if (a.firstRow == b.firstRow) {
    if (to > from) copy = textA.substr(from, to - from);
  } else {
    // Only the ends of logical lines become "\r\n" in the copy.
    copy = textA.substr(from) + u"\r\n";
    for (int row = a.lastRow() + 1; row < b.firstRow;) {
      LogicalLine between = wrap_LineAt(e, row);
      copy += between.text() + u"\r\n";
      // Goes on by whole logical lines, as each was read with all its rows.
      row = between.lastRow() + 1;
    }
    copy += textB.substr(0, to);
  }
  if (remove) {
    // What precedes the selection in the first line and what follows it in the last become one
    // logical line, which replaces the rows of both and all rows between them.
    std::u16string joined = textA.substr(0, from) + textB.substr(std::max(to, 0));
    wrap_Rewrite(e, a.firstRow, b.lastRow() - a.firstRow + 1, {joined});
    Place start = wrap_ToScreen(e, {a.firstRow, from + 1});
    e.placeCaret(start.row, start.column);
  }
  e.selection.on = 0;
  if (recordUndo && remove) {
    UndoRecord r;
    r.kind = undoDeleteText;
    r.text3 = copy;
    r.selectionBefore = ordered;
    r.selectionAfter = ordered;
    r.selectionAfter.on = 0;
    e.pushUndo(std::move(r), before, e.caret());
  }
  // An empty string, not nullopt, so that the caller can still tell a completed call from a
  // refused one.
  if (noCopy) return std::u16string();
  return copy;
}

// Deletes the character at the caret, or joins the next logical line when the caret is at the end
// of its own. The logical place of the caret does not change, so it serves as both carets of the
// record.
void cmd_DeleteCharWrapped(Editor& e, bool recordUndo) {
  if (e.selection.active()) {
    cmd_TakeSelectionWrapped(e, true, recordUndo, true);
    return;
  }
  CaretInLine c = caretInLine(e);
  std::u16string& row = c.line.rows[c.k];
  UndoRecord r = cmd_RecordOf(e, undoDeleteChar);
  r.forwardFlag = 1;
  // Taken before the edit, while the copied rows still match the screen.
  Place place = c.logical();
  if (c.raw < static_cast<int>(row.size())) {
    if (fieldAt(e, row, e.caretColumn, false) == 1) return;
    std::optional<std::u16string> removed = removeColumns(e, c.line, c.k, e.caretColumn, e.caretColumn);
    if (!removed || removed->empty()) return;
    if (removed->size() == 1) {
      r.char1 = (*removed)[0];
    } else { // a whole hyperfield went
      // char1 has room for one unit only, so a hyperfield is recorded as removed text with its
      // logical place.
      r.kind = undoReplaceLine;
      r.text1 = *removed;
      r.place = place;
    }
  } else if (c.k + 1 < c.line.rows.size()) {
    // After a soft break the next unit of the logical line starts the next row.
    e.placeCaret(e.caretLine() + 1, 1);
    // The caret's logical position is the same at the start of the next row, so the record is not
    // affected by this move. Each call goes one row further in the same line, which ends the
    // recursion.
    cmd_DeleteCharWrapped(e, recordUndo);
    return;
  } else if (c.line.lastRow() >= e.lineCount) {
    return;
  } else {
    LogicalLine next = wrap_LineAt(e, c.line.lastRow() + 1);
    // The row count covers both logical lines, so their rows are replaced together by the joined
    // line.
    wrap_Rewrite(e, c.line.firstRow, static_cast<int>(c.line.rows.size() + next.rows.size()),
                 {c.line.text() + next.text()});
    // 13, the carriage return, stands for the removed line end.
    r.char1 = 13;
  }
  wrap_PlaceLogical(e, place);
  if (recordUndo) pushLogical(e, std::move(r), place, place);
}

// Deletes the character before the caret. At column 1 it goes on at the end of the row above if
// that row ends in a soft break, and otherwise joins the logical line to the one before it.
void cmd_BackspaceWrapped(Editor& e, bool recordUndo) {
  if (e.selection.active()) {
    cmd_TakeSelectionWrapped(e, true, recordUndo, true);
    return;
  }
  if (e.caretLine() == 1 && e.caretColumn == 1) return;
  CaretInLine c = caretInLine(e);
  Place before = c.logical();
  UndoRecord r = cmd_RecordOf(e, undoDeleteChar);
  Place after;
  if (e.caretColumn >= 2) {
    std::u16string& row = c.line.rows[c.k];
    // With the caret beyond the row's end this picks the row's last character; an empty row gives
    // 0, and the command ends without a record.
    int column = std::min(e.caretColumn - 1, line_VisibleLength(row, e.hyperMode != 0));
    if (fieldAt(e, row, column, false) == 1) return;
    // Needed before the removal, which changes the row that `row` refers to.
    int raw = line_RawIndex(row, column, e.hyperMode != 0);
    std::optional<std::u16string> removed = removeColumns(e, c.line, c.k, column, column);
    if (!removed || removed->empty()) return;
    // The place of the removed character: with 10 units in the rows before and caret column 4 in
    // plain text, raw is 2 and the logical column 10 + 2 + 1 = 13, one less than before.
    after = {c.line.firstRow, c.line.offsetOf(c.k) + raw + 1};
    if (removed->size() == 1) {
      r.char1 = (*removed)[0];
    } else {
      r.kind = undoReplaceLine;
      r.text1 = *removed;
      r.place = after;
    }
  } else if (c.k > 0) {
    // Column 1 of a continuation row: the unit before is the previous row's last.
    int previous = e.caretLine() - 1;
    e.placeCaret(previous, line_VisibleLength(e.readRow(previous), e.hyperMode != 0) + 1);
    cmd_BackspaceWrapped(e, recordUndo);
    return;
  } else {
    LogicalLine previous = wrap_LineAt(e, c.line.firstRow - 1);
    std::u16string upper = previous.text();
    wrap_Rewrite(e, previous.firstRow, static_cast<int>(previous.rows.size() + c.line.rows.size()),
                 {upper + c.line.text()});
    // The caret goes to the seam, just after the old text of the upper line.
    after = {previous.firstRow, static_cast<int>(upper.size()) + 1};
    r.char1 = 13;
  }
  wrap_PlaceLogical(e, after);
  if (recordUndo) pushLogical(e, std::move(r), before, after);
}

// Splits the logical line at the caret, or only moves the caret down a row when not in insert
// mode. A selection is deleted first, with its own record.
void cmd_EnterWrapped(Editor& e, bool insertMode, bool indentMode, bool recordUndo) {
  if (e.selection.active()) cmd_TakeSelectionWrapped(e, true, recordUndo, false);
  CaretInLine c = caretInLine(e);
  const std::u16string& row = c.line.rows[c.k];
  int at = fieldAt(e, row, e.caretColumn, true);
  if (at == 1) return;
  // Steps back over the opening marker, so that the split falls before the hyperfield and leaves
  // it whole.
  if (at == 2) --c.raw;
  std::u16string text = c.line.text();
  int pos = c.position();
  Place before = c.logical();
  bool atEnd = pos >= static_cast<int>(text.size());
  // Outside insert mode a new line is made only at the very end of the text, where there is no row
  // below to move to.
  bool newRow = insertMode || (c.line.lastRow() == e.lineCount && atEnd);
  UndoRecord r = cmd_RecordOf(e, undoCaret);
  e.scrollX = 0;
  if (!newRow) {
    if (e.caretLine() < e.lineCount) e.placeCaret(e.caretLine() + 1, 1);
    if (recordUndo) e.pushUndo(std::move(r), before, e.caret());
    return;
  }
  // The caret is at the end of a row that the same logical line continues below. The split then
  // replaces a soft break by a hard one: no indent is added and enterFlag is 0.
  bool softEnd = c.raw >= static_cast<int>(row.size()) && c.k + 1 < c.line.rows.size();
  std::u16string indent;
  if (indentMode && !softEnd) {
    std::size_t lead = 0;
    while (lead < text.size() && (text[lead] == u' ' || text[lead] == u'\t')) ++lead;
    // Not more than the blanks left of the caret are copied, since those to its right move down
    // with the tail. In "    x" with 2 blanks before the caret the indent is 2, and the new line
    // has 2 + 2 = 4 blanks again.
    indent = text.substr(0, std::min<std::size_t>(lead, static_cast<std::size_t>(pos)));
  }
  std::vector<int> firsts = wrap_Rewrite(e, c.line.firstRow, static_cast<int>(c.line.rows.size()),
                                         {text.substr(0, pos), indent + text.substr(pos)});
  // firsts[1] is the first row of the new lower line, wherever the layout of the upper one ended.
  Place after{firsts[1], static_cast<int>(indent.size()) + 1};
  wrap_PlaceLogical(e, after);
  r.kind = undoInsertChar;
  r.char2 = 13;
  r.enterFlag = softEnd ? 0 : 1;
  r.indentCount = static_cast<int>(indent.size());
  if (recordUndo) pushLogical(e, std::move(r), before, after);
}

// Removes one screen row out of a longer logical line and lays out the rest, so text from below
// can flow into its place.
bool cmd_DeleteLineWrapped(Editor& e, bool recordUndo) {
  CaretInLine c = caretInLine(e);
  if (c.line.rows.size() == 1) return false;
  Place before = c.logical();
  std::u16string removed = c.line.rows[c.k];
  // The removed text started here, at the first unit of row k: with rows of 10, 12 and 5 units and
  // k = 1 this is column 11.
  Place place{c.line.firstRow, c.line.offsetOf(c.k) + 1};
  LogicalLine rest = c.line;
  rest.rows.erase(rest.rows.begin() + static_cast<std::ptrdiff_t>(c.k));
  std::vector<int> firsts =
      wrap_Rewrite(e, c.line.firstRow, static_cast<int>(c.line.rows.size()), {rest.text()});
  (void)firsts;
  // Read again because the remaining text may take fewer rows. The caret keeps its row if that
  // still belongs to the line; otherwise it goes to the end of the line's last row.
  LogicalLine after = wrap_LineAt(e, c.line.firstRow);
  int row = c.line.firstRow + static_cast<int>(c.k);
  if (row <= after.lastRow())
    e.placeCaret(row, 1);
  else
    e.placeCaret(after.lastRow(), line_VisibleLength(after.rows.back(), e.hyperMode != 0) + 1);
  if (recordUndo) {
    UndoRecord r = cmd_RecordOf(e, undoReplaceLine);
    r.text1 = removed;
    r.place = place;
    pushLogical(e, std::move(r), before, wrap_ToLogical(e, e.caret()));
  }
  return true;
}

// Deletes from the caret to the word boundary that word_Step finds in deletion mode. When the step
// runs out of the row, the work passes to a neighbouring row of the same logical line or to a
// single-character deletion.
void cmd_DeleteWordWrapped(Editor& e, bool forward) {
  int line = e.caretLine();
  int column = e.caretColumn;
  std::u16string row = e.readRow(line);
  std::u16string visible = e.hyperMode ? field_VisibleText(row) : row;
  int length = static_cast<int>(visible.size());
  int boundary = column;
  bool soft = wrap_IsSoft(e, line);
  bool continues = line > 1 && wrap_IsSoft(e, line - 1);
  if (word_Step(e, visible, column, forward, true, false, boundary) != 0) {
    if (forward) {
      if (soft) {
        e.placeCaret(line + 1, 1);
        cmd_DeleteWordWrapped(e, true);
      } else {
        // At a hard end one character goes: a blank at the caret or, at the end of the text, the
        // line end itself.
        cmd_DeleteCharWrapped(e, true);
      }
      return;
    }
    if (column <= 1) {
      if (continues) {
        e.placeCaret(line - 1, line_VisibleLength(e.readRow(line - 1), e.hyperMode != 0) + 1);
        cmd_DeleteWordWrapped(e, false);
      } else {
        cmd_BackspaceWrapped(e, true);
      }
      return;
    }
    // Only blanks lie before the caret, so they are deleted up to the row's start and the row
    // above is left alone.
    boundary = 1;
  }
  Place before = wrap_ToLogical(e, e.caret());
  // A caret beyond the row's end only moves back to the boundary; no text is deleted.
  if (!forward && column > length + 1) {
    e.placeCaret(line, boundary);
    UndoRecord r = cmd_RecordOf(e, undoCaret);
    e.pushUndo(std::move(r), e.caret(), e.caret());
    return;
  }
  int first = forward ? column : boundary;
  // The boundary is the column after the range going forward and the first column of it going
  // back. In "ab cd" caret 1 forward has boundary 4 and deletes 1 to 3; caret 6 backward has
  // boundary 3 and deletes 3 to 5.
  int last = (forward ? std::min(boundary, length + 1) : std::min(column, length + 1)) - 1;
  if (last < first) return;
  CaretInLine c = caretInLine(e);
  // Converted before the removal, because wrap_ToLogical reads the rows as they are now.
  Place place = wrap_ToLogical(e, {line, first});
  std::optional<std::u16string> removed = removeColumns(e, c.line, c.k, first, last);
  if (!removed) return;
  wrap_PlaceLogical(e, place);
  UndoRecord r = cmd_RecordOf(e, undoReplaceLine);
  r.text1 = *removed;
  r.place = place;
  pushLogical(e, std::move(r), before, place);
}

// The edge is that of the screen row, not of the logical line: the other rows of the line keep
// their text and are only laid out again.
void cmd_DeleteToLineEdgeWrapped(Editor& e, bool toStart) {
  int line = e.caretLine();
  std::u16string row = e.readRow(line);
  int length = line_VisibleLength(row, e.hyperMode != 0);
  int column = e.caretColumn;
  int first = toStart ? 1 : column;
  int last = toStart ? std::min(column - 1, length) : length;
  // Nothing lies between the caret and the edge, so no record is made.
  if (toStart ? column == 1 : column > length) return;
  CaretInLine c = caretInLine(e);
  Place before = c.logical();
  Place place = wrap_ToLogical(e, {line, first});
  std::optional<std::u16string> removed = removeColumns(e, c.line, c.k, first, last);
  if (!removed) return;
  if (toStart) e.scrollX = 0;
  wrap_PlaceLogical(e, place);
  UndoRecord r = cmd_RecordOf(e, undoReplaceLine);
  r.text1 = *removed;
  r.place = place;
  pushLogical(e, std::move(r), before, place);
}

// Inserts or overwrites one unit in the joined logical line. In overwrite mode a caret at a soft
// row end therefore replaces the first unit of the next row, and text is appended only at the end
// of the logical line.
void cmd_TypeCharWrapped(Editor& e, char16_t character, bool insertMode, bool recordUndo) {
  if (e.selection.active()) cmd_TakeSelectionWrapped(e, true, recordUndo, false);
  CaretInLine c = caretInLine(e);
  int at = fieldAt(e, c.line.rows[c.k], e.caretColumn, insertMode);
  // Overwriting is refused on each character of a hyperfield, inserting only behind its first one.
  if (at == 1 || (!insertMode && at != 0)) return;
  // Inserts before the opening marker, so the character stays outside the hyperfield.
  if (at == 2) --c.raw;
  std::u16string text = c.line.text();
  int pos = c.position();
  char16_t old = 0;
  if (insertMode) {
    text.insert(text.begin() + pos, character);
  } else if (pos < static_cast<int>(text.size())) {
    old = text[pos];
    text[pos] = character;
  } else {
    text.push_back(character);
  }
  rewrite(e, c.line, text);
  Place before{c.line.firstRow, pos + 1};
  Place after{c.line.firstRow, pos + 2};
  wrap_PlaceLogical(e, after);
  UndoRecord r = cmd_RecordOf(e, insertMode ? undoInsertChar : undoOverwriteChar);
  // Stays 0 when nothing was overwritten, that is for an insertion or a character appended at the
  // line's end.
  r.char1 = old;
  r.char2 = character;
  if (recordUndo) pushLogical(e, std::move(r), before, after);
}

} // namespace cvx::edit
