// The dialog exports: each hides the caret, opens its dialog, refreshes the status line and
// places the caret; the go-to dialogs then widen the caret. The font dialog gives the window the
// chosen font, which reaches the editor as a font change.
#include "cvxedit/editExports.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/searchDialogWindows.h"

namespace CVX_EDIT {

using namespace cvx::edit;

namespace {

void dialogCommand(long window, int command, bool highlight) {
  exportCall([&] {
    WIN_CONTEXT& context = getEditor(window);
    caret_Hide(context);
    sdlg_Command(window, command);
    if (!findEditor(window)) return 0;
    status_Refresh(context);
    caret_Place(context);
    return 0;
  });
  if (highlight && findEditor(window)) edit_CaretHighlight(window);
}

} // namespace

void CVX_EDIT_STDCALL edit_SearchDlg(long window) {
  dialogCommand(window, 9077, false);
}

void CVX_EDIT_STDCALL edit_ReplaceDlg(long window) {
  exportCall([&] {
    if (getEditor(window).editor.readOnly) raiseReadOnly(u"edit_ReplaceDlg");
    return 0;
  });
  dialogCommand(window, 9078, false);
}

void CVX_EDIT_STDCALL edit_GotoLineDlg(long window) {
  dialogCommand(window, 9081, true);
}

void CVX_EDIT_STDCALL edit_GotoPosDlg(long window) {
  dialogCommand(window, 9082, true);
}

void CVX_EDIT_STDCALL edit_SetFontDlg(long window) {
  exportCall([&] {
    getEditor(window);
    if (const unsigned char* chosen = guiPort().chooseFont(window)) guiPort().setFont(window, chosen);
    return 0;
  });
}

} // namespace CVX_EDIT
