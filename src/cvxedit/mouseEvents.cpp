// Mouse presses, drags and double clicks (see mouseEvents.h). Points above the text area or
// below its last row are held to the text.
#include "cvxedit/mouseEvents.h"

#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/keyDispatch.h"
#include "cvxedit/exportCalls.h"

#include <algorithm>

namespace cvx::edit {
namespace {

Point insideText(const Editor& e, Point point) {
  const int top = e.topOffset;
  const int bottom = top + std::max(e.visibleRows, 1) * std::max(e.rowHeight, 1) - 1;
  return {point.x, std::clamp(point.y, top, bottom)};
}

void changed(CVX_EDIT::WIN_CONTEXT& context) {
  guiPort().invalidate(context.window);
  status_Refresh(context);
  caret_Place(context);
}

} // namespace

void mouse_Press(CVX_EDIT::WIN_CONTEXT& context, Point point, int modifiers) {
  Editor& e = context.editor;
  const Place before = e.caret();
  const Selection selectionBefore = e.selection;
  point_ToCaret(e, insideText(e, point));
  if (modifiers & keyShift) {
    const Place anchor = selectionBefore.on ? selectionBefore.anchor() : before;
    e.selection = Selection::between(anchor, e.caret());
  } else {
    e.selection = Selection::between(e.caret(), e.caret());
  }
  context.dragging = 1;
  changed(context);
}

void mouse_Move(CVX_EDIT::WIN_CONTEXT& context, Point point) {
  if (!context.dragging) return;
  Editor& e = context.editor;
  const Place anchor = e.selection.on ? e.selection.anchor() : e.caret();
  caret_Hide(context);
  point_ToCaret(e, insideText(e, point));
  e.selection = Selection::between(anchor, e.caret());
  changed(context);
}

void mouse_Release(CVX_EDIT::WIN_CONTEXT& context) {
  context.dragging = 0;
  if (!context.editor.selection.active()) context.editor.selection.on = 0;
}

void mouse_SelectWord(CVX_EDIT::WIN_CONTEXT& context, Point point) {
  Editor& e = context.editor;
  point_ToCaret(e, insideText(e, point));
  edit_SelectWord(e);
  context.dragging = 0;
  changed(context);
}

} // namespace cvx::edit
