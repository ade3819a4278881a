// The caret, the status line's position field and the scroll bars of an editor window.
#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/exportCalls.h"

namespace cvx::edit {

// Turns an editor's caret row, top line and scroll offsets into calls on the GUI port, and keeps
// one process-wide pending error text.
std::u16string& pendingErrorText() {
  static std::u16string text;
  return text;
}

void caret_Hide(CVX_EDIT::WIN_CONTEXT& context) {
  guiPort().caretOff(context.window);
}

void caret_Place(CVX_EDIT::WIN_CONTEXT& context) {
  Editor& e = context.editor;
  // The lower bound of 1 on the row limit keeps row 1 drawable even when visibleRows is 0.
  if (!context.caretShown || e.caretRow < 1 || e.caretRow > std::max(e.visibleRows, 1)) {
    guiPort().caretOff(context.window);
    return;
  }
  if (e.rowHeight < 0) e.rowHeight = 0;
  const Point at = edit_GetCaretPoint(e);
  guiPort().caretSet(context.window, at.x, at.y, e.insertMode ? 2 : e.meanCharWidth, e.rowHeight);
}

void status_Refresh(CVX_EDIT::WIN_CONTEXT& context) {
  if (context.statusLine && context.editor.topOffset > 0) guiPort().invalidate(context.statusLine);
}

void view_SyncScrollBars(CVX_EDIT::WIN_CONTEXT& context) {
  const Editor& e = context.editor;
  // 100 lines with 30 visible give the range 0 to 70, and topLine 1 is position 0.
  guiPort().setScrollRange(context.window, 1, 0, std::max(0, e.lineCount - e.visibleRows));
  guiPort().setScrollPos(context.window, 1, e.topLine - 1);
  guiPort().setScrollPos(context.window, 0, e.scrollX / 8);
}

} // namespace cvx::edit
