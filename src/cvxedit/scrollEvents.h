// The editor's answers to the scroll bars' events: the view moves, the caret keeps its text row
// and column (it is hidden while its row is out of view; the next command brings the view back
// to it).
#pragma once

#include "cvxedit/core/editor.h"

namespace cvx::edit {

// GUI library codes: 1 line up, 2 line down, 3 page up, 4 page down, 5 thumb released at
// position, 6 thumb dragged to position, 7 top, 8 bottom. Returns whether the view moved.
bool scroll_Vertical(Editor& editor, int code, int position);
// The same codes for columns; the horizontal bar counts steps of 8 pixels (range 0-256).
bool scroll_Horizontal(Editor& editor, int code, int position);

} // namespace cvx::edit
