// The replay of undo records through the editing primitives of the plain store.
#include "cvxedit/core/undoReplay.h"

#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/undoRing.h"
#include "cvxedit/core/wrapCommands.h"
#include "cvxedit/core/wrapLayout.h"

#include <algorithm>

namespace cvx::edit {

namespace {

void place(Editor& e, Place p) {
  int row = std::clamp(p.row, 1, e.lineCount);
  e.placeCaret(row, std::max(p.column, 1));
}

// Writes the NUL-separated row texts of a case-change record back from `firstRow` on.
void restoreRows(Editor& e, const std::u16string& texts, int firstRow) {
  int row = firstRow;
  std::size_t start = 0;
  while (start < texts.size() && row <= e.lineCount) {
    std::size_t end = texts.find(u'\0', start);
    if (end == std::u16string::npos) end = texts.size();
    e.writeRow(row, std::u16string_view(texts).substr(start, end - start));
    ++row;
    start = end + 1;
  }
  e.recolour(firstRow, row - 1);
}

void writeLine(Editor& e, int row, const std::u16string& text) {
  if (row < 1 || row > e.lineCount) return;
  e.writeRow(row, text);
  e.recolour(row, row);
}

// One line of a replace-all: the whole row, or in the word-wrap store the replacement at its
// logical place.
void replayReplaceAllLine(Editor& e, const UndoRecord& r) {
  if (e.wrapStore && r.place.row >= 1)
    wrap_ReplaceAt(e, r.place, r.text1, r.text2);
  else
    writeLine(e, r.caretAfter.row, r.text2);
}

// The word-wrap store's replay of the kinds whose carets are logical places (7 to 9, and 10 with
// a place); false for the kinds that replay as in the plain store (through the commands, which
// use their word-wrap forms).
bool replayWrapped(Editor& e, const UndoRecord& r, bool isUndo) {
  switch (r.kind) {
  case undoOverwriteChar:
    wrap_PlaceLogical(e, isUndo ? r.caretAfter : r.caretBefore);
    if (r.char2 == 0)
      cmd_DeleteCharWrapped(e, false);
    else
      cmd_TypeCharWrapped(e, r.char2, false, false);
    break;
  case undoInsertChar:
    wrap_PlaceLogical(e, r.caretBefore);
    if (r.char2 == 13)
      cmd_EnterWrapped(e, true, false, false);
    else
      cmd_TypeCharWrapped(e, r.char2, true, false);
    break;
  case undoDeleteChar:
    if (r.char1 == 13 && !r.forwardFlag) {
      // Undoing a split: the lower line loses the indentation the split gave it and joins the
      // line above.
      LogicalLine line = wrap_LineAt(e, r.caretBefore.row);
      if (r.enterFlag && r.indentCount > 0) {
        std::u16string text = line.text();
        text.erase(0, std::min<std::size_t>(static_cast<std::size_t>(r.indentCount), text.size()));
        wrap_Rewrite(e, line.firstRow, static_cast<int>(line.rows.size()), {text});
      }
      e.placeCaret(line.firstRow, 1);
      cmd_BackspaceWrapped(e, false);
    } else {
      wrap_PlaceLogical(e, r.caretBefore);
      if (r.forwardFlag)
        cmd_DeleteCharWrapped(e, false);
      else
        cmd_BackspaceWrapped(e, false);
    }
    break;
  case undoMoveBlock: {
    // A block moved by drag and drop: out of its place, then in at its target character position
    // (the rows reflow in between, positions do not).
    if (r.targetPosition == 0) return false;
    e.selection = r.selectionBefore;
    e.selection.on = 1;
    const std::optional<std::u16string> text = cmd_TakeSelectionWrapped(e, true, false, false);
    e.selection.on = 0;
    Place at;
    if (text && line_PlaceOfPosition(e, r.targetPosition, at)) {
      e.placeCaret(at.row, at.column);
      cmd_InsertTextWrapped(e, false, true, *text);
    }
    e.selection = r.selectionAfter;
    place(e, r.caretAfter);
    return true;
  }
  case undoReplaceLine:
    if (r.place.row < 1) return false; // a whole-row record of a plain-form command
    wrap_ReplaceAt(e, r.place, r.text1, r.text2);
    break;
  default:
    return false;
  }
  wrap_PlaceLogical(e, r.caretAfter);
  e.selection = r.selectionAfter;
  return true;
}

} // namespace

void undo_PushCaretMove(Editor& e, Place before, const Selection& selectionBefore) {
  UndoRecord r;
  r.kind = undoCaret;
  r.selectionBefore = selectionBefore;
  r.selectionAfter = e.selection;
  e.pushUndo(std::move(r), before, e.caret());
}

void undo_Clear(Editor& e) {
  e.undo.reset();
  e.modified = 0;
}

void undo_Replay(Editor& e, const UndoRecord& r, bool isUndo) {
  if (e.wrapStore && replayWrapped(e, r, isUndo)) return;
  switch (r.kind) {
  case undoCaret:
    place(e, r.caretAfter);
    e.selection.on = 0;
    break;
  case undoInsertText:
    cmd_InsertText(e, false, false, r.text3);
    place(e, r.caretAfter);
    e.selection = r.selectionAfter;
    break;
  case undoDeleteText:
  case undoDeleteBlock:
    e.selection = r.selectionBefore;
    e.selection.on = 1;
    cmd_TakeSelection(e, true, false, false, true);
    e.selection = r.selectionAfter;
    place(e, r.caretAfter);
    break;
  case undoMoveBlock:
  case undoCopyBlock: {
    // A dragged block: its text is the selection before; a move takes it out first. It goes in
    // at the anchor of the selection after, which it then is.
    e.selection = r.selectionBefore;
    e.selection.on = 1;
    const bool move = r.kind == undoMoveBlock;
    const std::optional<std::u16string> text = e.wrapStore ? cmd_TakeSelectionWrapped(e, move, false, false)
                                                           : cmd_TakeSelection(e, move, false, false, false);
    e.selection.on = 0;
    place(e, r.selectionAfter.anchor());
    if (text) {
      if (e.wrapStore)
        cmd_InsertTextWrapped(e, false, true, *text);
      else
        cmd_InsertText(e, false, true, *text);
    }
    e.selection = r.selectionAfter;
    place(e, r.caretAfter);
    break;
  }
  case undoOverwriteChar:
    place(e, isUndo ? r.caretAfter : r.caretBefore);
    if (r.char2 == 0)
      cmd_DeleteChar(e, false); // the overwrite had extended the row: the unit goes again
    else
      cmd_TypeChar(e, r.char2, false, false);
    place(e, r.caretAfter);
    break;
  case undoInsertChar:
    if (r.char2 == 13) {
      cmd_Enter(e, true, false, false);
      e.scrollX = 0;
    } else {
      cmd_TypeChar(e, r.char2, true, false);
    }
    place(e, r.caretAfter);
    break;
  case undoDeleteChar:
    if (r.char1 != 13) {
      place(e, r.caretAfter);
      cmd_DeleteChar(e, false);
    } else if (r.caretBefore.row == r.caretAfter.row) {
      cmd_DeleteChar(e, false);
    } else {
      int row = std::clamp(r.caretBefore.row, 1, e.lineCount);
      std::u16string text = e.readRow(row);
      int indentation = std::clamp(r.caretBefore.column - 1, 0, static_cast<int>(text.size()));
      if (indentation > 0) writeLine(e, row, text.substr(indentation));
      e.placeCaret(row, 1);
      cmd_Backspace(e, false);
    }
    place(e, r.caretAfter);
    break;
  case undoReplaceLine:
    writeLine(e, e.caretLine(), r.text2);
    place(e, r.caretAfter);
    break;
  case undoInsertLine:
    if (r.lineNumber != -1) {
      bool above = e.caretLine() < r.lineNumber;
      int line = e.caretLine();
      e.placeCaret(line, above ? e.rowLength(line) + 1 : 1);
      cmd_Enter(e, true, false, false);
      if (!above) e.placeCaret(line, 1);
    }
    writeLine(e, e.caretLine(), r.text1);
    place(e, r.caretAfter);
    break;
  case undoDeleteLine:
    cmd_DeleteLine(e, false);
    break;
  case undoReplaceAllLine:
    replayReplaceAllLine(e, r);
    break;
  case undoReverseCase:
    cmd_ChangeCase(e, CaseChange::reverse, false);
    break;
  case undoLowerCase:
  case undoUpperCase:
    if (isUndo)
      restoreRows(e, r.text3, r.selectionBefore.first().row);
    else
      cmd_ChangeCase(e, r.kind == undoUpperCase ? CaseChange::upper : CaseChange::lower, false);
    break;
  default:
    break;
  }
  bool handlesSelection =
      (r.kind >= undoInsertText && r.kind <= undoDeleteBlock) || r.kind == undoReplaceAllLine;
  if (!handlesSelection) e.selection = r.selectionAfter;
}

void undo_Perform(Editor& e, bool redo) {
  UndoRing& ring = e.undo;
  int kind;
  if (!redo) {
    if (ring.undoCount() == 0) raiseEditorError(6904, u"Cannot perform Undo");
    UndoRecord inverted = undo_Invert(ring.stepBack());
    kind = inverted.kind;
    undo_Replay(e, inverted, true);
    // A replace-all is undone as a whole.
    while (kind == undoReplaceAllLine && ring.current() && ring.current()->kind == undoReplaceAllLine) {
      UndoRecord more = undo_Invert(ring.stepBack());
      replayReplaceAllLine(e, more);
    }
    if (kind == undoReplaceAllLine) place(e, inverted.caretAfter);
  } else {
    if (ring.redoCount() == 0) raiseEditorError(6905, u"Cannot perform Redo");
    UndoRecord record = ring.stepForward();
    kind = record.kind;
    undo_Replay(e, record, false);
    UndoRecord lastOfGroup = record;
    while (kind == undoReplaceAllLine && ring.next() && ring.next()->kind == undoReplaceAllLine) {
      lastOfGroup = ring.stepForward();
      replayReplaceAllLine(e, lastOfGroup);
    }
    if (kind == undoReplaceAllLine) place(e, lastOfGroup.caretAfter);
  }
  if (kind != undoCaret) {
    e.modified = 1;
    if (ring.atSavedState()) e.modified = 0;
  }
}

} // namespace cvx::edit
