// Undo and redo: one step of the ring, replayed through the editing primitives with recording
// off, and the modified flag brought back in line with the saved state.
#pragma once

namespace cvx::edit {

class Editor;
struct UndoRecord;
struct Place;
struct Selection;

// One undo (redo false) or redo; raises 6904 "Cannot perform Undo" / 6905 "Cannot perform Redo"
// when there is nothing to do (ring and text unchanged).
void undo_Perform(Editor& editor, bool redo);
// Carries one record out (an inverted copy for an undo).
void undo_Replay(Editor& editor, const UndoRecord& record, bool isUndo);
// Records a caret (and selection) change from `before` to the present caret and selection.
void undo_PushCaretMove(Editor& editor, Place before, const Selection& selectionBefore);
// Forgets every record; the modified flag is cleared too.
void undo_Clear(Editor& editor);

} // namespace cvx::edit
