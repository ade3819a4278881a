// The context menu's commands by item id. The font dialog waits for the GUI library's font
// dialog: its id is handled and does nothing.
#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/searchDialogWindows.h"
#include "cvxedit/windowClipboard.h"

namespace cvx::edit {

void menu_Command(long window, int id) {
  WindowClipboard clipboard;
  switch (id) {
  case 9060:
    editorCommand(window, nullptr, [](Editor& e) { undo_Perform(e, false); });
    break;
  case 9061:
    editorCommand(window, nullptr, [](Editor& e) { undo_Perform(e, true); });
    break;
  case 9063:
    editorCommand(window, nullptr, [&](Editor& e) { clip_CopyTo(e, &clipboard, true); });
    break;
  case 9064:
    editorCommand(window, nullptr, [&](Editor& e) { clip_CopyTo(e, &clipboard, false); });
    break;
  case 9065:
    editorCommand(window, nullptr, [&](Editor& e) {
      clip_PasteFrom(e, &clipboard);
      e.selection.on = 0;
    });
    break;
  case 9066:
    editorCommand(window, nullptr, [](Editor& e) {
      if (!e.readOnly) edit_Delete(e);
    });
    break;
  case 9077:
  case 9081:
  case 9082:
    editorCommand(window, nullptr, [&](Editor&) { sdlg_Command(window, id); });
    break;
  case 9078:
  case 9079:
    sdlg_Command(window, id);
    break;
  default:
    break;
  }
}

} // namespace cvx::edit
