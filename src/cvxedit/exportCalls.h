// How the exports run the engine: an engine error leaves the C++ frames first and then becomes
// the GUI library's error call (which does not return); the command pattern hides the caret,
// runs the command, refreshes the status line and the view and places the caret again.
#pragma once

#include "cvxedit/core/editorError.h"
#include "cvxedit/editorContext.h"
#include "cvxedit/guiPort.h"

#include <string>

namespace cvx::edit {

// Where the text of a raised error waits while the frames that threw it are left.
std::u16string& pendingErrorText();

// The port's error call and failure, known not to return.
[[noreturn]] inline void raiseThroughPort(int code, const char16_t* text) {
  guiPort().raise(code, text);
  __builtin_unreachable();
}
[[noreturn]] inline void failThroughPort() {
  guiPort().fail();
  __builtin_unreachable();
}

template <class F> auto exportCall(F&& body) -> decltype(body()) {
  int code = 0;
  try {
    return body();
  } catch (const EditorError& error) {
    code = error.code();
    pendingErrorText() = error.text();
  }
  raiseThroughPort(code, pendingErrorText().c_str());
}

// The caret operations: hide; place it at the caret's point when it is shown and its row is in
// view; the status line's position field; the scroll bars from the view.
void caret_Hide(CVX_EDIT::WIN_CONTEXT& context);
void caret_Place(CVX_EDIT::WIN_CONTEXT& context);
void status_Refresh(CVX_EDIT::WIN_CONTEXT& context);
void view_SyncScrollBars(CVX_EDIT::WIN_CONTEXT& context);

// Runs an editing or moving command on the window's editor: 6900 for a window that is no
// editor, 6910 "<name>: Editor is read-only" for an editing command on a read-only editor, then
// hide, command, repaint, status refresh, place.
template <class F> void editorCommand(long window, const char16_t* readOnlyName, F&& command) {
  exportCall([&] {
    CVX_EDIT::WIN_CONTEXT& context = getEditor(window);
    if (readOnlyName && context.editor.readOnly) raiseReadOnly(readOnlyName);
    caret_Hide(context);
    command(context.editor);
    guiPort().invalidate(window);
    status_Refresh(context);
    view_SyncScrollBars(context);
    caret_Place(context);
  });
}

// An export that reads or sets something of the window's editor without the command pattern.
template <class F> auto onEditor(long window, F&& body) -> decltype(body(std::declval<Editor&>())) {
  return exportCall([&] { return body(getEditor(window).editor); });
}

} // namespace cvx::edit
