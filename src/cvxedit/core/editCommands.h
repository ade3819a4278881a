// The editing primitives of an editor without word wrap: insert text at the caret, take the
// selection, change case, delete forward and backward, split the line, type a character,
// delete a word, delete to a row edge and delete the line. Each reads the caret's row, edits
// it, writes it back, recolours, moves the caret and, when asked, pushes one undo record. In the
// word-wrap store each hands over to its form in wrapCommands.h.
#pragma once

#include "cvxedit/core/selection.h"
#include "cvxedit/core/undoRing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::edit {

class Editor;

enum class CaseChange { upper = 0, lower = 1, reverse = 2 };

// A null text inserts nothing here (the control passes the clipboard's text).
void cmd_InsertText(Editor& editor, bool recordUndo, bool keepView, std::u16string_view text);
// The selection's text (CR LF between rows), deleted when `remove` is set; none when there is no
// selection.
std::optional<std::u16string> cmd_TakeSelection(Editor& editor, bool remove, bool recordUndo,
                                                bool recolourOnly, bool noCopy);
void cmd_ChangeCase(Editor& editor, CaseChange how, bool recordUndo);
void cmd_DeleteChar(Editor& editor, bool recordUndo);
void cmd_Backspace(Editor& editor, bool recordUndo);
void cmd_Enter(Editor& editor, bool insertMode, bool indentMode, bool recordUndo);
void cmd_TypeChar(Editor& editor, char16_t character, bool insertMode, bool recordUndo);
void cmd_DeleteWord(Editor& editor, bool forward);
void cmd_DeleteToLineEdge(Editor& editor, bool toStart);
void cmd_DeleteLine(Editor& editor, bool recordUndo);

// The insertion form of a text taken in: lines split at CR (a following LF is skipped), tabs
// kept, other control units (0-31, 127-159) made blanks; in hyperfield mode 11, 14, 15 kept.
std::u16string cmd_CleanLine(std::u16string_view line, bool hyperMode);
// A record of the kind with the present selection before and after.
UndoRecord cmd_RecordOf(const Editor& editor, int kind);
// Records an insertion of `text` (kind 2) that left it selected from `before` to `after`.
void cmd_RecordInsertion(Editor& editor, std::u16string_view text, const Selection& selectionBefore,
                         Place before, Place after);

// The lines of a text to insert (split at CR, a following LF skipped), each in insertion form.
std::vector<std::u16string> cmd_SplitInsertedLines(std::u16string_view text, bool hyperMode);

} // namespace cvx::edit
