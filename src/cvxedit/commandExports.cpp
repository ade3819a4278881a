// The caret-movement, editing, case, clipboard and undo exports: each follows the command
// pattern (window check, hide the caret, the engine's command, repaint, status, place).
#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/wrapLayout.h"
#include "cvxedit/editExports.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/windowClipboard.h"
#include "runtimeCore/languageBoolean.h"

namespace CVX_EDIT {

using namespace cvx::edit;

// Exports the editor's commands by window. Commands that may change the text or the caret run
// through editorCommand with a lambda that calls the engine's function of the same name, queries
// run through onEditor, and the two calls that only concern the drawn caret use exportCall with
// getEditor. The macro writes the exports that need nothing but the editor; its qualified call
// picks the engine's function and not the export being defined.
#define EDITOR_COMMAND(name)                                                                                 \
  void CVX_EDIT_STDCALL name(long window) {                                                                  \
    editorCommand(window, nullptr, [](Editor& e) { cvx::edit::name(e); });                                   \
  }

// A command fits in this list only if its engine function can be called with the editor alone; the
// ones with more arguments or a result are written out below.
EDITOR_COMMAND(edit_Left)
EDITOR_COMMAND(edit_Right)
EDITOR_COMMAND(edit_Up)
EDITOR_COMMAND(edit_Down)
EDITOR_COMMAND(edit_PgUp)
EDITOR_COMMAND(edit_PgDn)
EDITOR_COMMAND(edit_WordLeft)
EDITOR_COMMAND(edit_WordRight)
EDITOR_COMMAND(edit_LineHome)
EDITOR_COMMAND(edit_LineEnd)
EDITOR_COMMAND(edit_FileHome)
EDITOR_COMMAND(edit_FileEnd)
EDITOR_COMMAND(edit_Enter)
EDITOR_COMMAND(edit_Del)
EDITOR_COMMAND(edit_Backspace)
EDITOR_COMMAND(edit_DelLeftWord)
EDITOR_COMMAND(edit_DelRightWord)
EDITOR_COMMAND(edit_DelToStartOfLine)
EDITOR_COMMAND(edit_DelToEndOfLine)
EDITOR_COMMAND(edit_UpperCase)
EDITOR_COMMAND(edit_LowerCase)
EDITOR_COMMAND(edit_ReverseCase)
EDITOR_COMMAND(edit_DeleteLine)
EDITOR_COMMAND(edit_Delete)
EDITOR_COMMAND(edit_Undo)
EDITOR_COMMAND(edit_Redo)
EDITOR_COMMAND(edit_ClearUndoList)
EDITOR_COMMAND(edit_ClearModified)
EDITOR_COMMAND(edit_SetModified)

#undef EDITOR_COMMAND

void CVX_EDIT_STDCALL edit_Char(long window, char16_t character) {
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_Char(e, character); });
}

void CVX_EDIT_STDCALL edit_GotoPos(long window, unsigned int position) {
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_GotoPos(e, position); });
}
void CVX_EDIT_STDCALL edit_GotoLinePos(long window, int row, int column) {
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_GotoLinePos(e, row, column); });
}
void CVX_EDIT_STDCALL edit_GotoLine(long window, int row) {
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_GotoLine(e, row); });
}

void CVX_EDIT_STDCALL edit_CaretShow(long window, int flag) {
  exportCall([&] {
    WIN_CONTEXT& context = getEditor(window);
    const bool shown = cvx::runtime::isLanguageTrue(flag);
    // The flag must be set before caret_Place runs, because caret_Place turns the caret off while
    // caretShown is 0.
    context.caretShown = shown ? 1 : 0;
    if (shown)
      caret_Place(context);
    else
      guiPort().caretOff(window);
    return 0;
  });
}

void CVX_EDIT_STDCALL edit_CaretHighlight(long window) {
  exportCall([&] {
    const Editor& e = getEditor(window).editor;
    // Changes only the drawn size, to 4 wide and one row high. The next caret_Place sets the usual
    // width again.
    guiPort().caretSize(window, 4, e.rowHeight);
    return 0;
  });
}

void CVX_EDIT_STDCALL edit_SetWrap(long window, int flag) {
  // Carries the engine's answer out of the lambda, so that a refusal is reported only after
  // editorCommand has returned.
  bool done = false;
  editorCommand(window, nullptr,
                [&](Editor& e) { done = cvx::edit::edit_SetWrap(e, cvx::runtime::isLanguageTrue(flag)); });
  if (!done) failThroughPort();
}

void CVX_EDIT_STDCALL edit_Cut(long window) {
  // The clipboard object lives for this one call, and the engine gets it by reference.
  WindowClipboard clipboard;
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_Cut(e, clipboard); });
}
void CVX_EDIT_STDCALL edit_Copy(long window) {
  WindowClipboard clipboard;
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_Copy(e, clipboard); });
}
void CVX_EDIT_STDCALL edit_Paste(long window) {
  WindowClipboard clipboard;
  editorCommand(window, nullptr, [&](Editor& e) { cvx::edit::edit_Paste(e, clipboard); });
}

int CVX_EDIT_STDCALL edit_IsModified(long window) {
  // The engine's answer is a number; any non-zero value becomes the language's true.
  return static_cast<int>(cvx::runtime::toLanguageBoolean(
      onEditor(window, [](Editor& e) { return cvx::edit::edit_IsModified(e); }) != 0));
}
void CVX_EDIT_STDCALL edit_PossibleUnDoReDo(long window, int* undo, int* redo) {
  // Both start at 0 and are filled through the lambda, whose own result of 0 is not used. The
  // caller's pointers may be null, and such a result is dropped.
  int u = 0, r = 0;
  onEditor(window, [&](Editor& e) {
    cvx::edit::edit_PossibleUnDoReDo(e, u, r);
    return 0;
  });
  if (undo) *undo = static_cast<int>(cvx::runtime::toLanguageBoolean(u != 0));
  if (redo) *redo = static_cast<int>(cvx::runtime::toLanguageBoolean(r != 0));
}

} // namespace CVX_EDIT
