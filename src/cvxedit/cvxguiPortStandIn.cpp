// Stand-in for the window services the GUI library does not have yet: setting a window's font,
// the caret, the mouse position, the note box and pop-up menus. They change nothing
// on the screen model (the editor's own state stays right, so nothing wrong is shown once they
// exist); a font that cannot be set, and a note or a menu that cannot be shown, write "c998" (not
// implemented) and what was asked to the error output.
#include "cvxedit/cvxguiPort.h"

#include <cstdio>

namespace cvx::edit {

void CvxguiPort::setFont(long, const unsigned char*) {
  std::fprintf(stderr, "c998 win_SetFont: not implemented; the editor keeps the window's font\n");
}

void CvxguiPort::caretSet(long, int, int, int, int) {}
void CvxguiPort::caretSize(long, int, int) {}
void CvxguiPort::caretOff(long) {}

void CvxguiPort::note(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) bytes.push_back(c < 128 ? static_cast<char>(c) : '?');
  std::fprintf(stderr, "c998 dlg_Note: not implemented; the note was: %s\n", bytes.c_str());
}

void CvxguiPort::popUpMenu(long, const CVX_XGI::menu_struct&, CVX_XGI::pnt_struct) {
  std::fprintf(stderr, "c998 menu_PopUp: not implemented; the editor's context menu is not shown\n");
}

std::optional<CVX_XGI::pnt_struct> CvxguiPort::cursorPos(long) {
  return std::nullopt;
}

} // namespace cvx::edit
