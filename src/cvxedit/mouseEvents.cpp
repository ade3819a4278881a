// Mouse presses, drags, drops and double clicks (see mouseEvents.h). Points below the view's last
// row count for that row; a press on the status line does nothing.
#include "cvxedit/mouseEvents.h"

#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/hyperfields.h"
#include "cvxedit/core/keyDispatch.h"
#include "cvxedit/core/lineColumns.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/core/wrapCommands.h"
#include "cvxedit/dragCursors.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/heapResults.h"
#include "cvxkern/heap.h"

#include <algorithm>

namespace cvx::edit {
namespace {

enum DragState { noDrag = 0, dragMove = 1, dragCopy = 2 };
// The GUI library's cursors the editor shows: the arrow after a cancelled drag, the text cursor
// after a release.
constexpr int arrowCursor = 1, textCursor = 3;

Point insideText(const Editor& e, Point point) {
  const int top = e.topOffset;
  const int bottom = top + std::max(e.visibleRows, 1) * std::max(e.rowHeight, 1) - 1;
  return {point.x, std::clamp(point.y, top, bottom)};
}

Place caretAt(Editor& e, Point point) {
  point_ToCaret(e, insideText(e, point));
  return e.caret();
}

// The word-wrap store's double click takes the partly visible row below the view as itself (the
// plain store counts it as the view's last row); a point below the text counts for its last row.
void caretAtUnlimited(Editor& e, Point point) {
  const int viewRow = std::max((point.y - e.topOffset) / std::max(e.rowHeight, 1) + 1, 1);
  const int row = std::clamp(e.topLine + viewRow - 1, 1, std::max(e.lineCount, 1));
  e.caretRow = row - e.topLine + 1;
  int leftEdge = 0;
  e.caretColumn = point_ColumnAt(e, row, point.x, leftEdge);
  e.caretX = leftEdge;
}

bool inside(Place p, Place first, Place last) {
  return sel_IsAtOrAfter(p, first) && sel_IsAtOrAfter(last, p);
}

// The drag's mode from the Control key (copying while it is held), with its cursor when the mode
// changes.
void dragCursor(CVX_EDIT::WIN_CONTEXT& context, int modifiers) {
  const int mode = (modifiers & keyCtrl) ? dragCopy : dragMove;
  if (mode == context.dragState) return;
  context.dragState = mode;
  guiPort().setCursor(context.window, mode == dragCopy ? copyCursor : moveCursor);
}

void changed(CVX_EDIT::WIN_CONTEXT& context) {
  guiPort().invalidate(context.window);
  status_Refresh(context);
  caret_Place(context);
}

std::optional<std::u16string> takeSelection(Editor& e, bool remove) {
  return e.wrapStore ? cmd_TakeSelectionWrapped(e, remove, false, false)
                     : cmd_TakeSelection(e, remove, false, false, false);
}

// Where a text inserted at a place ends (rows of the taken text are separated by CR LF).
Place endOf(Place at, std::u16string_view text) {
  const std::size_t lastBreak = text.rfind(u'\n');
  if (lastBreak == std::u16string_view::npos) return {at.row, at.column + static_cast<int>(text.size())};
  const int breaks = static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
  return {at.row + breaks, static_cast<int>(text.size() - lastBreak)};
}

// Drops the dragged selection at the release place as one undo step (a moved or copied block):
// moved text comes out first, so a drop after it on its last row or below it moves up with the
// text. The dropped text is selected afterwards.
void drop(Editor& e, Place release, bool copy) {
  const Place first = e.selection.first(), last = e.selection.last();
  const Place caretBefore = e.caret();
  const Selection source = Selection::between(first, last);
  // The word-wrap store reflows its rows when the moved text comes out, so there the drop keeps
  // its character position (a soft break counts nothing); a move cannot end inside a hyperfield.
  long long dropPosition = 0, firstPosition = 0, lastPosition = 0;
  if (e.wrapStore && !copy) {
    if (e.hyperMode && field_At(FieldSplit(e.readRow(release.row)), release.column, false) != 0) return;
    dropPosition = line_PositionOf(e, release.row, release.column);
    firstPosition = line_PositionOf(e, first.row, first.column);
    lastPosition = line_PositionOf(e, last.row, last.column);
    if (dropPosition == 0 || firstPosition == 0 || lastPosition == 0) return;
    if (dropPosition > lastPosition) dropPosition -= lastPosition - firstPosition;
  }
  e.selection = source;
  const std::optional<std::u16string> text = takeSelection(e, !copy);
  e.selection.on = 0;
  if (!text) return;
  if (dropPosition != 0) {
    if (!line_PlaceOfPosition(e, dropPosition, release)) return;
  } else if (!copy) {
    if (release.row == last.row && release.column > last.column)
      release = {first.row, first.column + (release.column - last.column)};
    else if (release.row > last.row)
      release.row -= last.row - first.row;
  }
  e.showCaretAt(release.row, release.column, std::min(2, std::max(e.visibleRows, 1)));
  release = e.caret();
  if (e.wrapStore)
    cmd_InsertTextWrapped(e, false, true, *text);
  else
    cmd_InsertText(e, false, true, *text);
  Place dropEnd = endOf(release, *text);
  // The rows reflowed around the moved text: both its ends are found by position.
  if (dropPosition != 0) {
    line_PlaceOfPosition(e, dropPosition, release);
    if (!line_PlaceOfPosition(e, dropPosition + lastPosition - firstPosition, dropEnd)) dropEnd = e.caret();
  }
  e.selection = Selection::between(release, dropEnd);
  UndoRecord r = cmd_RecordOf(e, copy ? undoCopyBlock : undoMoveBlock);
  r.selectionBefore = source;
  r.sourcePosition = static_cast<int>(firstPosition);
  r.targetPosition = static_cast<int>(dropPosition);
  e.pushUndo(std::move(r), copy ? caretBefore : first, release);
  e.showCaretAt(release.row, release.column, e.caretRow);
}

} // namespace

void mouse_Press(CVX_EDIT::WIN_CONTEXT& context, Point point, int modifiers) {
  Editor& e = context.editor;
  if (point.y < e.topOffset) return;
  const Place before = e.caret();
  const Selection selectionBefore = e.selection;
  const Place press = caretAt(e, point);
  context.pressPlace = press;
  context.dragState = noDrag;
  context.shiftPress = (modifiers & keyShift) != 0;
  if (selectionBefore.active()) {
    if (inside(press, selectionBefore.first(), selectionBefore.last()) && !e.readOnly) {
      dragCursor(context, modifiers);
      e.selection = selectionBefore;
    } else if (context.shiftPress) {
      e.selection = Selection::between(selectionBefore.anchor(), press);
    } else {
      e.selection.on = 0;
    }
  } else if (context.shiftPress) {
    e.selection = Selection::between(before, press);
  }
  if (!context.dragState && !context.shiftPress) {
    undo_PushCaretMove(e, before, selectionBefore);
    e.selection = Selection::between(press, press);
  }
  context.caretBeforePress = before;
  context.dragging = 1;
  guiPort().captureMouse(context.window);
  changed(context);
}

void mouse_Move(CVX_EDIT::WIN_CONTEXT& context, Point point) {
  if (!context.dragging) return;
  Editor& e = context.editor;
  caret_Hide(context);
  const Place anchor = e.selection.on ? e.selection.anchor() : e.caret();
  const Place at = caretAt(e, point);
  if (!context.dragState) e.selection = Selection::between(anchor, at);
  changed(context);
}

void mouse_Release(CVX_EDIT::WIN_CONTEXT& context, Point point, int modifiers) {
  if (!context.dragging) return;
  Editor& e = context.editor;
  context.dragging = 0;
  guiPort().releaseMouse();
  const Place release = caretAt(e, point);
  if (context.dragState) {
    const bool copy = (modifiers & keyCtrl) != 0;
    context.dragState = noDrag;
    if (inside(release, e.selection.first(), e.selection.last())) {
      e.selection.on = 0;
      undo_PushCaretMove(e, context.pressPlace, e.selection);
    } else {
      drop(e, release, copy);
    }
  } else if (context.shiftPress) {
    e.selection.on = 1;
    e.selection.endRow = release.row;
    e.selection.endColumn = release.column;
    undo_PushCaretMove(e, context.caretBeforePress, e.selection);
  } else if (release == context.pressPlace) {
    e.selection.on = 0;
  } else {
    e.selection = Selection::between(context.pressPlace, release);
    undo_PushCaretMove(e, context.pressPlace, e.selection);
  }
  context.shiftPress = false;
  guiPort().setCursor(context.window, textCursor);
  changed(context);
}

void mouse_DragMode(CVX_EDIT::WIN_CONTEXT& context, int modifiers) {
  if (context.dragging && context.dragState) dragCursor(context, modifiers);
}

void mouse_CancelDrag(CVX_EDIT::WIN_CONTEXT& context) {
  if (!context.dragging) return;
  context.dragging = 0;
  guiPort().releaseMouse();
  context.dragState = noDrag;
  context.shiftPress = false;
  guiPort().setCursor(context.window, arrowCursor);
  changed(context);
}

void mouse_SelectWord(CVX_EDIT::WIN_CONTEXT& context, Point point) {
  Editor& e = context.editor;
  if (point.y < e.topOffset) return;
  if (e.wrapStore)
    caretAtUnlimited(e, point);
  else
    caretAt(e, point);
  e.selection.on = 0;
  context.dragging = 0;
  if (!(e.hyperMode && field_Activate(context))) edit_SelectWord(e);
  changed(context);
}

bool field_Activate(CVX_EDIT::WIN_CONTEXT& context) {
  Editor& e = context.editor;
  const std::u16string line = e.readRow(e.caretLine());
  const FieldSplit split(line);
  if (!split.hasFields || field_At(split, e.caretColumn, true) != 1) return false;
  const auto texts = field_Texts(line, e.caretColumn);
  auto* record = reinterpret_cast<std::uint32_t*>(kernel::AllocHeap(8));
  record[0] = 2;
  record[1] =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heapText(texts ? texts->second : u"")));
  sendUser(context.window, 10003, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record)));
  return true;
}

} // namespace cvx::edit
