// The key dispatcher and the shortcut table.
#include "cvxedit/core/keyDispatch.h"

#include "cvxedit/core/caretMoves.h"
#include "cvxedit/core/clipboardCommands.h"
#include "cvxedit/core/editCommands.h"
#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorModule.h"
#include "cvxedit/core/undoReplay.h"

namespace cvx::edit {

namespace {

// Turns one key event into a caret move, an edit, a clipboard transfer or a mode switch.
// key_Dispatch tries the caret keys first, then the keys with a fixed meaning, then the shortcut
// table, and last types the character. A key taken by an earlier stage never reaches a later one,
// so a shortcut bound to it has no effect. edit_SetShortCut fills the table that runShortcut
// reads, and both sides must form the combination in the same way.
enum KeyCode : std::uint32_t {
  keyUp = 301,
  keyDown = 302,
  keyRight = 303,
  keyLeft = 304,
  keyPageUp = 305,
  keyPageDown = 306,
  keyHome = 307,
  keyEnd = 308,
  keyFileHome = 309,
  keyFileEnd = 310,
  keyInsert = 312,
  keyWordLeft = 313,
  keyWordRight = 314,
  keyBackspace = 315,
  keyDelete = 318,
};

// No value means that the code is not a caret key and the dispatcher has to go on.
std::optional<CaretMove> moveOf(std::uint32_t code) {
  switch (code) {
  case keyUp:
    return CaretMove::up;
  case keyDown:
    return CaretMove::down;
  case keyRight:
    return CaretMove::right;
  case keyLeft:
    return CaretMove::left;
  case keyPageUp:
    return CaretMove::pageUp;
  case keyPageDown:
    return CaretMove::pageDown;
  case keyHome:
    return CaretMove::home;
  case keyEnd:
    return CaretMove::end;
  case keyFileHome:
    return CaretMove::fileHome;
  case keyFileEnd:
    return CaretMove::fileEnd;
  case keyWordLeft:
    return CaretMove::wordLeft;
  case keyWordRight:
    return CaretMove::wordRight;
  default:
    return std::nullopt;
  }
}

// Runs shortcut entry 1-9; false when no entry matches.
bool runShortcut(Editor& e, std::uint32_t combination, std::uint32_t flags) {
  const auto& table = e.module.shortcuts;
  for (int entry = 1; entry <= 9; ++entry) {
    if (table[entry] != combination) continue;
    if (entry == 9) {
      // Handled ahead of the read-only test because it changes no text. The combination counts as
      // used even without Shift, when nothing is switched.
      if (flags & keyShift) e.autoIndent = !e.autoIndent;
      return true;
    }
    // Reporting the key as handled keeps the dispatcher from going on to type it.
    if (e.readOnly) return true;
    switch (entry) {
    case 1:
      cmd_DeleteLine(e, true);
      break;
    case 2:
      cmd_DeleteWord(e, false);
      break;
    case 3:
      cmd_DeleteWord(e, true);
      break;
    case 4:
      cmd_DeleteToLineEdge(e, false);
      break;
    case 5:
      cmd_DeleteToLineEdge(e, true);
      break;
    case 6:
      cmd_ChangeCase(e, CaseChange::upper, true);
      break;
    case 7:
      cmd_ChangeCase(e, CaseChange::lower, true);
      break;
    case 8:
      edit_ReverseCase(e);
      break;
    }
    return true;
  }
  return false;
}

} // namespace

void edit_SetShortCut(EditorModule& m, std::uint32_t key, std::uint32_t flags, int editorFunction) {
  // Ctrl with key 25 gives 2 * 65536 + 25 = 131097.
  std::uint32_t combination = flags * 0x10000 + key;
  for (std::uint32_t& entry : m.shortcuts)
    if (entry == combination) entry = 0;
  // A function number outside the table stores nothing, so such a call only unbinds the
  // combination.
  if (editorFunction >= 0 && editorFunction < static_cast<int>(m.shortcuts.size()))
    m.shortcuts[editorFunction] = combination;
}

void key_Dispatch(Editor& e, std::uint32_t code, std::uint32_t flags, Clipboard* clipboard) {
  // Both codes, and the Alt combination below, end here before the table is searched, so they
  // cannot serve as shortcuts.
  if (code == 27 || code == 8) return;
  if (flags == keyAlt && code == 0x10073) return;
  bool extend = (flags & keyShift) != 0;
  // Caret and selection are taken before any command runs, as the undo record of a move needs the
  // old state.
  Place before = e.caret();
  Selection selectionBefore = e.selection;

  if (auto move = moveOf(code)) {
    caret_Move(e, *move, extend);
    // A move that leaves the caret in place, such as one at the edge of the text, adds no undo
    // step.
    if (!(e.caret() == before)) undo_PushCaretMove(e, before, selectionBefore);
    return;
  }
  switch (code) {
  case keyInsert:
    if (flags == 0)
      e.insertMode = !e.insertMode;
    else if (flags == keyCtrl)
      clip_CopyTo(e, clipboard, false);
    else if (flags == keyShift)
      clip_PasteFrom(e, clipboard);
    return;
  case keyBackspace:
    if (e.readOnly || flags == keyShift) return;
    if (flags & keyCtrl) {
      // The word to the left becomes the selection, which the forward delete then removes.
      if (caret_Move(e, CaretMove::wordLeft, true)) undo_PushCaretMove(e, before, selectionBefore);
      cmd_DeleteChar(e, true);
    } else {
      cmd_Backspace(e, true);
    }
    return;
  case keyDelete:
    if (flags == keyShift)
      clip_CopyTo(e, clipboard, true);
    else if (!e.readOnly && flags == keyCtrl)
      cmd_DeleteWord(e, true);
    else if (!e.readOnly && flags == 0)
      cmd_DeleteChar(e, true);
    return;
  // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, X is 24 and V is 22.
  case 3:
    clip_CopyTo(e, clipboard, false);
    return;
  case 24:
    clip_CopyTo(e, clipboard, true);
    return;
  case 9:
    // Shift, which extends the selection for caret keys, means unindent here.
    if (!e.readOnly) edit_TabKey(e, extend);
    return;
  case 13:
    if (!e.readOnly) cmd_Enter(e, e.insertMode != 0, e.autoIndent != 0, true);
    return;
  case 22:
    clip_PasteFrom(e, clipboard);
    return;
  // Without this case 127 would pass the range test at the end and be typed as a character.
  case 127:
    return;
  default:
    break;
  }
  // Codes from 0x10000 up type nothing whether or not a shortcut matches, since the last test
  // stops at 0xFFFF. For smaller codes a matching shortcut wins over typing, and control
  // characters below 32 without one do nothing.
  if (code >= 0x10000 && !runShortcut(e, flags * 0x10000 + code, flags)) return;
  if (code < 0x10000 && runShortcut(e, flags * 0x10000 + code, flags)) return;
  if (code >= 32 && code <= 0xFFFF && !e.readOnly)
    cmd_TypeChar(e, static_cast<char16_t>(code), e.insertMode != 0, true);
}

} // namespace cvx::edit
