// The left mouse button in an editor: a press puts the caret under the point (with Shift the
// selection grows from where the caret was), a drag extends the selection, a double click
// selects the word under the point.
#pragma once

#include "cvxedit/core/pointPlaces.h"
#include "cvxedit/editorContext.h"

namespace cvx::edit {

void mouse_Press(CVX_EDIT::WIN_CONTEXT& context, Point point, int modifiers);
void mouse_Move(CVX_EDIT::WIN_CONTEXT& context, Point point);
void mouse_Release(CVX_EDIT::WIN_CONTEXT& context);
void mouse_SelectWord(CVX_EDIT::WIN_CONTEXT& context, Point point);

} // namespace cvx::edit
