// The editing commands in the word-wrap store. Each edits the caret's row or its logical line,
// lays the logical line out again (wrapLayout.h) and puts the caret back at its logical place.
// Records of kinds 7 to 10 carry logical places as carets; the others screen places.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvx::edit {

class Editor;
struct Place;

void cmd_InsertTextWrapped(Editor& editor, bool recordUndo, bool keepView, std::u16string_view text);
std::optional<std::u16string> cmd_TakeSelectionWrapped(Editor& editor, bool remove, bool recordUndo,
                                                       bool noCopy);
void cmd_DeleteCharWrapped(Editor& editor, bool recordUndo);
void cmd_BackspaceWrapped(Editor& editor, bool recordUndo);
void cmd_EnterWrapped(Editor& editor, bool insertMode, bool indentMode, bool recordUndo);
// False when the caret's row is a whole logical line: the plain line deletion applies then.
bool cmd_DeleteLineWrapped(Editor& editor, bool recordUndo);
void cmd_DeleteWordWrapped(Editor& editor, bool forward);
void cmd_DeleteToLineEdgeWrapped(Editor& editor, bool toStart);
void cmd_TypeCharWrapped(Editor& editor, char16_t character, bool insertMode, bool recordUndo);

// Replaces `removed` by `inserted` at a logical place and lays the line out again; false (text
// unchanged) when the text there is not `removed`.
bool wrap_ReplaceAt(Editor& editor, Place logical, std::u16string_view removed, std::u16string_view inserted);
// Puts the caret at the screen place of a logical place.
void wrap_PlaceLogical(Editor& editor, Place logical);

} // namespace cvx::edit
