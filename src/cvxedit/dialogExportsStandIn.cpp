// Stand-in for the exports that need the GUI library's common font dialog and window fonts,
// which the library does not have yet: each checks its window (6900), then writes "c998" (not
// implemented) to the error output and changes nothing.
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

void CVX_EDIT_STDCALL edit_SetFontDlg(long window) {
  notBuilt(window, "edit_SetFontDlg");
}

void CVX_EDIT_STDCALL edit_SetStatusLineFont(long window, const unsigned char*) {
  notBuilt(window, "edit_SetStatusLineFont");
}

} // namespace CVX_EDIT
