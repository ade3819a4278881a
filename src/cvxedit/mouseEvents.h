// The left mouse button in an editor: a press puts the caret under the point (with Shift the
// selection grows from where the caret was); a press inside the selection starts a drag that
// moves the selected text (or copies it while Control is held) to where the button is released;
// otherwise moving with the button held extends the selection. A double click selects the word
// under the point, or, in an editor with hyperfields, activates the hyperfield under it.
#pragma once

#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/editorContext.h"

namespace cvx::edit {

void mouse_Press(CVX_EDIT::WIN_CONTEXT& context, Point point, int modifiers);
void mouse_Move(CVX_EDIT::WIN_CONTEXT& context, Point point);
void mouse_Release(CVX_EDIT::WIN_CONTEXT& context, Point point, int modifiers);
void mouse_SelectWord(CVX_EDIT::WIN_CONTEXT& context, Point point);
// When the caret lies in a hyperfield's visible text past its first character, tells the owner
// through e_User 10003 with {2, the hidden text}; false (nothing sent) elsewhere.
bool field_Activate(CVX_EDIT::WIN_CONTEXT& context);
// The Control key went down or up during a drag: moving or copying.
void mouse_DragMode(CVX_EDIT::WIN_CONTEXT& context, int modifiers);
// A key ends a drag without dropping.
void mouse_CancelDrag(CVX_EDIT::WIN_CONTEXT& context);

} // namespace cvx::edit
