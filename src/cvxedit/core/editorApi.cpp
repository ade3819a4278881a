// The engine side of the editor's exports.
#include "cvxedit/core/editorApi.h"

#include "cvxedit/core/bookmarks.h"
#include "cvxedit/core/caretMoves.h"
#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/core/wordSteps.h"

#include <algorithm>
#include <string>

namespace cvx::edit {

namespace {

void checkWritable(Editor& e, std::u16string_view operation) {
  if (e.readOnly) raiseReadOnly(operation);
}

void requireLoaded(Editor& e) {
  if (!e.loaded) raiseEditorError(6902, tooBigText);
}

void editCommand(Editor& e, std::u16string_view operation) {
  requireLoaded(e);
  checkWritable(e, operation);
}

// Runs a caret move of an export: an undo record when the caret moved (not for page moves).
void moveCommand(Editor& e, CaretMove move, bool recordMove) {
  requireLoaded(e);
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  if (caret_Move(e, move, false) && recordMove) undo_PushCaretMove(e, before, selectionBefore);
}

// The insertion form of a text handed in: LF becomes CR LF, other control units blanks.
std::u16string insertionForm(std::u16string_view text, bool hyperMode) {
  std::u16string out;
  out.reserve(text.size() + 16);
  for (char16_t c : text) {
    if (c == u'\n') {
      out += u"\r\n";
    } else if (c < 32 && c != u'\t' &&
               !(hyperMode && (c == unitFieldOpen || c == unitFieldSeparator || c == unitFieldClose))) {
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string loadFormKeepingLineFeeds(std::u16string_view text, bool hyperMode) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c < 32 && c != u'\t' && c != u'\n' &&
        !(hyperMode && (c == unitFieldOpen || c == unitFieldSeparator || c == unitFieldClose)))
      c = u' ';
  return out;
}

long long checkedPosition(Editor& e, int row, int column, std::u16string_view operation) {
  long long p = line_PositionOf(e, row, column);
  if (p <= 0) raisePositionTooBig(operation);
  return p;
}

} // namespace

std::u16string edit_GetText(Editor& e) {
  return edit_GetTextOpt(e, false, false);
}

std::u16string edit_GetTextOpt(Editor& e, bool expandTabs, bool trimSpaces) {
  if (trimSpaces) edit_TrimTrailingSpaces(e);
  if (expandTabs) edit_ExpandTabs(e);
  std::u16string out;
  if (e.store.empty()) return out;
  std::u16string row;
  ChunkRef head = e.store.textHead();
  while (!head.isNil()) {
    bool hardEnd = true;
    ChunkRef next = e.store.getRowText(head, row, &hardEnd);
    out += row;
    if (!next.isNil() && hardEnd) out.push_back(u'\n');
    head = next;
  }
  return out;
}

std::u16string edit_GetTextRange(Editor& e, long long p1, long long p2) {
  std::u16string text = edit_GetText(e);
  long long low = std::min(p1, p2);
  long long high = std::max(p1, p2);
  if (low <= 0 || high > static_cast<long long>(text.size()) + 1) return text;
  return text.substr(low - 1, high - low);
}

std::u16string edit_GetLine(Editor& e, int row) {
  if (row < 1 || row > e.lineCount)
    raiseEditorError(
        6909, u"edit_GetLine: Row is out of range. Line  : ' " + [&] {
          std::string s = std::to_string(row) + " of " + std::to_string(e.lineCount) + "'";
          return std::u16string(s.begin(), s.end());
        }());
  std::u16string text = e.readRow(row);
  return e.hyperMode ? field_VisibleText(text) : text;
}

int edit_GetNumberOfLines(Editor& e) {
  return e.lineCount;
}

int edit_PasteStrAt(Editor& e, long long position, std::u16string_view text) {
  editCommand(e, u"edit_PasteStr");
  if (position == 0) return 0;
  std::u16string converted(text);
  if (e.hyperMode) field_CheckSequence(converted);
  Place place;
  if (!line_PlaceOfPosition(e, position, place)) return 0;
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  e.selection.on = 0;
  e.showCaretAt(place.row, place.column);
  undo_PushCaretMove(e, before, selectionBefore);
  cmd_InsertText(e, true, false, insertionForm(converted, e.hyperMode != 0));
  e.selection.on = 0;
  return 1;
}

void edit_ReplaceText(Editor& e, std::u16string_view text) {
  if (e.hyperMode) field_CheckSequence(text);
  mark_Suspend(e, true);
  e.load(text);
  mark_Suspend(e, false);
  if (e.bookmarks) e.bookmarks->dropBeyond(e.lineCount);
}

void edit_AppendStr(Editor& e, std::u16string_view text, int maxRows) {
  requireLoaded(e);
  if (maxRows != 0 && maxRows < e.visibleRows) maxRows = e.visibleRows;
  caret_Move(e, CaretMove::fileEnd, false);
  if (maxRows > 1) {
    while (e.lineCount > maxRows) {
      e.removeRow(1);
      e.topLine = std::max(1, e.topLine - 1);
    }
    caret_Move(e, CaretMove::fileEnd, false);
  }
  bool hyper = e.hyperMode != 0;
  cmd_InsertText(e, false, false, insertionForm(loadFormKeepingLineFeeds(text, hyper), hyper));
  e.selection.on = 0;
  caret_Move(e, CaretMove::fileEnd, false);
  // The change has no record: earlier records would now edit the wrong rows.
  int modified = e.modified;
  e.undo.reset();
  e.modified = modified;
}

void edit_ExpandTabs(Editor& e) {
  requireLoaded(e);
  Place caret = e.caret();
  int top = e.topLine;
  e.selection.on = 0;
  for (int row = 1; row <= e.lineCount; ++row) {
    std::u16string text = e.readRow(row);
    if (text.size() <= 1 || text.find(u'\t') == std::u16string::npos) continue;
    checkWritable(e, u"edit_PasteStr");
    e.placeCaret(row, 1);
    cmd_InsertText(e, true, false, line_ExpandTabs(text, e.module.tabSize, e.hyperMode != 0));
    e.selection.on = 0;
    cmd_DeleteToLineEdge(e, false);
  }
  e.topLine = top;
  e.showCaretAt(caret.row, caret.column, caret.row - top + 1);
  e.selection.on = 0;
}

void edit_TrimTrailingSpaces(Editor& e) {
  requireLoaded(e);
  Place caret = e.caret();
  int top = e.topLine;
  for (int row = 1; row <= e.lineCount; ++row) {
    std::u16string text = e.readRow(row);
    std::size_t keep = text.size();
    while (keep > 0 && (text[keep - 1] == u' ' || text[keep - 1] == u'\t')) --keep;
    if (keep == text.size()) continue;
    e.placeCaret(row, static_cast<int>(keep) + 1);
    cmd_DeleteToLineEdge(e, false);
  }
  e.topLine = top;
  int length = e.rowLength(caret.row);
  e.showCaretAt(caret.row, std::min(caret.column, length + 1), caret.row - top + 1);
}

int edit_SetSelection(Editor& e, long long from, long long to) {
  requireLoaded(e);
  if (from > to) std::swap(from, to);
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  if (from == to) {
    if (!e.selection.on) return 0;
    e.selection.on = 0;
  } else {
    Place a;
    Place b;
    if (!line_PlaceOfPosition(e, from, a) || !line_PlaceOfPosition(e, to, b)) return 0;
    e.selection = Selection::between(a, b);
    e.showCaretAt(b.row, b.column);
  }
  undo_PushCaretMove(e, before, selectionBefore);
  return 1;
}

void edit_GetSelection(Editor& e, int& startRow, int& startColumn, int& endRow, int& endColumn) {
  if (!e.selection.on) {
    startRow = startColumn = endRow = endColumn = 0;
    return;
  }
  startRow = e.selection.startRow;
  startColumn = e.selection.startColumn;
  endRow = e.selection.endRow;
  endColumn = e.selection.endColumn;
}

void edit_GetSelectionPositions(Editor& e, long long& from, long long& to) {
  from = to = 0;
  if (!e.selection.on) return;
  Place a = e.selection.first();
  Place b = e.selection.last();
  from = checkedPosition(e, a.row, a.column, u"edit_GetSelection");
  to = checkedPosition(e, b.row, b.column, u"edit_GetSelection");
}

long long edit_CoordToPos(Editor& e, int row, int column) {
  return line_PositionOf(e, row, column);
}

bool edit_PosToCoord(Editor& e, long long position, int& row, int& column) {
  Place p;
  bool exact = line_PlaceOfPosition(e, position, p);
  row = p.row;
  column = p.column;
  return exact;
}

long long edit_GetPos(Editor& e) {
  return checkedPosition(e, e.caretLine(), e.caretColumn, u"edit_GetPos");
}

long long edit_GetLineOffset(Editor& e, int row) {
  row = std::clamp(row, 1, e.lineCount);
  std::u16string text = e.readRow(row);
  std::size_t k = 0;
  while (k < text.size() && (text[k] == u' ' || text[k] == u'\t')) ++k;
  return checkedPosition(e, row, line_ColumnOfRaw(text, static_cast<int>(k), e.hyperMode != 0),
                         u"edit_GetLineOffset");
}

bool edit_BoundWord(Editor& e, int row, int column, long long& from, long long& to) {
  if (row < 1 || row > e.lineCount) raiseEditorError(6909, u"edit_BoundWord: Row is out of range");
  std::u16string text = e.readRow(row);
  int start = 0;
  int end = 0;
  if (word_At(e, e.hyperMode ? field_VisibleText(text) : text, column, start, end) == 0) return false;
  from = checkedPosition(e, row, start, u"edit_BoundWord");
  to = checkedPosition(e, row, end, u"edit_BoundWord");
  return true;
}

int edit_SelectWord(Editor& e) {
  requireLoaded(e);
  std::u16string text = e.readRow(e.caretLine());
  int start = 0;
  int end = 0;
  if (word_At(e, e.hyperMode ? field_VisibleText(text) : text, e.caretColumn, start, end) == 0) return 0;
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  e.selection = Selection::between({e.caretLine(), start}, {e.caretLine(), end});
  e.placeCaret(e.caretLine(), end);
  undo_PushCaretMove(e, before, selectionBefore);
  return 1;
}

void edit_SelectCurLine(Editor& e) {
  std::u16string text = e.readRow(e.caretLine());
  int length = line_RowBufferLength(text, true, e.module.tabSize, e.hyperMode != 0);
  e.selection = Selection::between({e.caretLine(), length}, {e.caretLine(), 1});
}

void edit_SetReadOnly(Editor& e, int flag) {
  if ((flag != 0) == (e.readOnly != 0)) return;
  e.readOnly = flag != 0;
  undo_Clear(e);
}

void edit_SetInsert(Editor& e, int flag) {
  e.insertMode = flag;
}
void edit_SetIndent(Editor& e, int flag) {
  e.autoIndent = flag;
}

void edit_SetTabSize(EditorModule& m, int size) {
  if (size < 1) raiseEditorError(6911, u"edit_SetTabSize: Tab size should be positive");
  m.tabSize = std::min(size, largestTabSize);
}

void edit_SetIndentSize(EditorModule& m, int size) {
  if (size < 1) raiseEditorError(6911, u"edit_IndentSize: Indent size should be positive");
  m.indentSize = std::min(size, largestTabSize);
}

void edit_SetTabMode(EditorModule& m, int flag) {
  m.tabMode = flag != 0 ? 1 : 0;
}

void edit_SetColoring(Editor& e, int coloringType) {
  if (coloringType < 0 || coloringType > 5)
    raiseEditorError(6912, u"edit_SetColoring: Unsupported coloring type");
  e.coloringType = coloringType;
  e.rebuildKeywordSet();
}

void edit_SetKeyWords(EditorModule& m, const std::vector<std::u16string>& names, int keepCase) {
  m.keywords.renameLanguage(names, keepCase != 0 ? 1 : 0);
}

void edit_Char(Editor& e, char16_t character) {
  editCommand(e, u"edit_Char");
  cmd_TypeChar(e, character, e.insertMode != 0, true);
}

void edit_Enter(Editor& e) {
  editCommand(e, u"edit_Enter");
  cmd_Enter(e, e.insertMode != 0, e.autoIndent != 0, true);
}

void edit_Del(Editor& e) {
  editCommand(e, u"edit_Del");
  cmd_DeleteChar(e, true);
}

void edit_Backspace(Editor& e) {
  editCommand(e, u"edit_Backspace");
  cmd_Backspace(e, true);
}

void edit_DelLeftWord(Editor& e) {
  editCommand(e, u"edit_DelLeftWord");
  cmd_DeleteWord(e, false);
}

void edit_DelRightWord(Editor& e) {
  editCommand(e, u"edit_DelRightWord");
  cmd_DeleteWord(e, true);
}

void edit_DelToStartOfLine(Editor& e) {
  editCommand(e, u"edit_DelToStartOfLine");
  cmd_DeleteToLineEdge(e, true);
}

void edit_DelToEndOfLine(Editor& e) {
  editCommand(e, u"edit_DelToEndOfLine");
  cmd_DeleteToLineEdge(e, false);
}

void edit_DeleteLine(Editor& e) {
  editCommand(e, u"edit_DeleteLine");
  cmd_DeleteLine(e, true);
}

void edit_UpperCase(Editor& e) {
  editCommand(e, u"edit_UpperCase");
  cmd_ChangeCase(e, CaseChange::upper, true);
}

void edit_LowerCase(Editor& e) {
  editCommand(e, u"edit_LowerCase");
  cmd_ChangeCase(e, CaseChange::lower, true);
}

void edit_ReverseCase(Editor& e) {
  editCommand(e, u"edit_ReverseCase");
  cmd_ChangeCase(e, CaseChange::reverse, false);
  UndoRecord r;
  r.kind = undoReverseCase;
  r.selectionBefore = e.selection;
  r.selectionAfter = e.selection;
  e.pushUndo(std::move(r), e.caret(), e.caret());
}

void edit_Undo(Editor& e) {
  requireLoaded(e);
  undo_Perform(e, false);
}

void edit_Redo(Editor& e) {
  requireLoaded(e);
  undo_Perform(e, true);
}

void edit_ClearUndoList(Editor& e) {
  undo_Clear(e);
}

int edit_IsModified(Editor& e) {
  return e.modified;
}

void edit_ClearModified(Editor& e) {
  e.modified = 0;
  e.undo.markSaved();
}

void edit_SetModified(Editor& e) {
  e.modified = 1;
}

void edit_PossibleUnDoReDo(Editor& e, int& undoPossible, int& redoPossible) {
  undoPossible = e.undo.undoCount() > 0 ? 1 : 0;
  redoPossible = e.undo.redoCount() > 0 ? 1 : 0;
}

void edit_Left(Editor& e) {
  moveCommand(e, CaretMove::left, true);
}
void edit_Right(Editor& e) {
  moveCommand(e, CaretMove::right, true);
}
void edit_Up(Editor& e) {
  moveCommand(e, CaretMove::up, true);
}
void edit_Down(Editor& e) {
  moveCommand(e, CaretMove::down, true);
}
void edit_PgUp(Editor& e) {
  moveCommand(e, CaretMove::pageUp, false);
}
void edit_PgDn(Editor& e) {
  moveCommand(e, CaretMove::pageDown, false);
}
void edit_WordLeft(Editor& e) {
  moveCommand(e, CaretMove::wordLeft, true);
}
void edit_WordRight(Editor& e) {
  moveCommand(e, CaretMove::wordRight, true);
}
void edit_LineHome(Editor& e) {
  moveCommand(e, CaretMove::home, true);
}
void edit_LineEnd(Editor& e) {
  moveCommand(e, CaretMove::end, true);
}
void edit_FileHome(Editor& e) {
  moveCommand(e, CaretMove::fileHome, true);
}
void edit_FileEnd(Editor& e) {
  moveCommand(e, CaretMove::fileEnd, true);
}

int edit_GotoLinePos(Editor& e, int row, int column) {
  requireLoaded(e);
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  row = std::clamp(row, 1, e.lineCount);
  int length = line_VisibleLength(e.readRow(row), e.hyperMode != 0);
  column = std::clamp(column, 1, length + 1);
  e.showCaretAt(row, column);
  e.selection.on = 0;
  undo_PushCaretMove(e, before, selectionBefore);
  return 1;
}

int edit_GotoPos(Editor& e, long long position) {
  requireLoaded(e);
  Place p;
  if (!line_PlaceOfPosition(e, position, p)) return 0;
  return edit_GotoLinePos(e, p.row, p.column);
}

int edit_GotoLine(Editor& e, int row) {
  requireLoaded(e);
  if (row < 1 || row > e.lineCount) return 0;
  Place before = e.caret();
  Selection selectionBefore = e.selection;
  e.showCaretAt(row, 1);
  e.selection.on = 0;
  undo_PushCaretMove(e, before, selectionBefore);
  return 1;
}

} // namespace cvx::edit
