// Clipboard commands (see clipboardCommands.h).
#include "cvxedit/core/clipboardCommands.h"

#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/htmlCopy.h"

namespace cvx::edit {

// In the plain store a copy also ends with the selection inactive, because cmd_TakeSelection
// clears it whether or not it removes the text.
void clip_CopyTo(Editor& e, Clipboard* clipboard, bool cut) {
  if (!clipboard || (cut && e.readOnly) || !e.selection.active()) return;
  // The HTML comes first: a cut removes the text it is made of.
  std::u16string html = edit_SelectionHtml(e);
  auto text = cmd_TakeSelection(e, cut, cut, false, false);
  if (text) clipboard->put(*text, html);
}

void clip_PasteFrom(Editor& e, Clipboard* clipboard) {
  if (!clipboard || e.readOnly) return;
  auto text = clipboard->text();
  if (text && !text->empty()) cmd_InsertText(e, true, false, *text);
  // cmd_InsertText leaves the selection spanning the inserted text, so it is switched off here, as
  // it is when the clipboard held none.
  e.selection.on = 0;
}

void edit_Copy(Editor& e, Clipboard& clipboard) {
  clip_CopyTo(e, &clipboard, false);
}

void edit_Cut(Editor& e, Clipboard& clipboard) {
  // Raised here because clip_CopyTo would return silently on a read-only editor.
  if (e.readOnly) raiseReadOnly(u"edit_Cut");
  clip_CopyTo(e, &clipboard, true);
}

void edit_Paste(Editor& e, Clipboard& clipboard) {
  if (e.readOnly) raiseReadOnly(u"edit_Paste");
  clip_PasteFrom(e, &clipboard);
}

void edit_Delete(Editor& e) {
  if (e.readOnly) raiseReadOnly(u"edit_Delete");
  // The last argument makes cmd_TakeSelection return an empty string, while the undo record still
  // gets the deleted text.
  if (e.selection.active()) cmd_TakeSelection(e, true, true, false, true);
}

} // namespace cvx::edit
