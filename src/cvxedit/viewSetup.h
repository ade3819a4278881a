// Setting up and releasing an editor's view: font measures, geometry from the window's size,
// the text load and the initial caret; painting a paint event's area with the status line.
#pragma once

#include "cvxedit/editorContext.h"

#include <string_view>

namespace cvx::edit {

// Measures the font, sizes the view to the window, loads the text (6902 beyond the store's
// limit: the store is gone and the editor ignores every event but e_Destroy).
void view_LoadText(CVX_EDIT::WIN_CONTEXT& context, std::u16string_view text);
// The caret at a 1-based character position without an undo record; 0 or a position past the
// text's end gives 1.
void caret_SetInitial(CVX_EDIT::WIN_CONTEXT& context, std::uint32_t position);
// The view follows the window's client size; true when the number of visible rows changed.
bool view_FollowSize(CVX_EDIT::WIN_CONTEXT& context);
// The font changed: measures again, re-lays the view and repaints.
void view_FontChanged(CVX_EDIT::WIN_CONTEXT& context);
// Paints the area of a paint event (its rectangle record; the whole client area without one).
void view_Paint(CVX_EDIT::WIN_CONTEXT& context, const CVX_XGI::event_struct* event);
// The status line's own child window along the top, when the editor has a status line.
void status_CreateWindow(CVX_EDIT::WIN_CONTEXT& context);
// Releases the editor: bookmarks cleared, the window's data word 0, the record freed.
void view_Release(CVX_EDIT::WIN_CONTEXT& context);

} // namespace cvx::edit
