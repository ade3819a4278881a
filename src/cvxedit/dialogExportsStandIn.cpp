// Stand-in for the exports that need the GUI library's modal dialogs, common font dialog and the
// status line's own window, none of which the library has yet: each checks its window (6900)
// and, for the replace dialog, the read-only state (6910), then writes "c998" (not implemented)
// to the error output and changes nothing.
#include "cvxedit/editExports.h"
#include "cvxedit/exportCalls.h"

#include <cstdio>

namespace CVX_EDIT {

using namespace cvx::edit;

namespace {

void notBuilt(long window, const char* name) {
  exportCall([&] { return &getEditor(window); });
  std::fprintf(stderr, "c998 %s: not implemented\n", name);
}

} // namespace

void CVX_EDIT_STDCALL edit_SearchDlg(long window) {
  notBuilt(window, "edit_SearchDlg");
}

void CVX_EDIT_STDCALL edit_ReplaceDlg(long window) {
  exportCall([&] {
    if (getEditor(window).editor.readOnly) raiseReadOnly(u"edit_ReplaceDlg");
    return 0;
  });
  notBuilt(window, "edit_ReplaceDlg");
}

void CVX_EDIT_STDCALL edit_GotoLineDlg(long window) {
  notBuilt(window, "edit_GotoLineDlg");
}

void CVX_EDIT_STDCALL edit_GotoPosDlg(long window) {
  notBuilt(window, "edit_GotoPosDlg");
}

void CVX_EDIT_STDCALL edit_SetFontDlg(long window) {
  notBuilt(window, "edit_SetFontDlg");
}

void CVX_EDIT_STDCALL edit_SetStatusLineFont(long window, const unsigned char*) {
  notBuilt(window, "edit_SetStatusLineFont");
}

} // namespace CVX_EDIT
