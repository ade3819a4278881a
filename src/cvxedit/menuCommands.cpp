// The context menu's commands by item id. The dialogs (Find, Replace, Go To) and the font dialog
// wait for the GUI library's dialog and font-dialog calls: their ids are handled and do nothing.
#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/core/search.h"
#include "cvxedit/core/undoReplay.h"
#include "cvxedit/editorEvents.h"
#include "cvxedit/exportCalls.h"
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
  case 9079:
    onEditor(window, [](Editor& e) {
      edit_SearchAgain(e);
      return 0;
    });
    break;
  default:
    break;
  }
}

} // namespace cvx::edit
