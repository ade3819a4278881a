// The four dialogs' built-in layouts as window-definition lists: kind 0 Go To Line Number, 1 Go To
// Position, 2 Find Text, 3 Replace Text. The dialog comes first (with the font "MS Sans Serif"
// 8, caption and system menu), then its controls in creation order; all in dialog units.
#pragma once

#include "cvxgui/core/windowDefinition.h"
#include "cvxgui/guiRecords.h"

namespace cvx::edit {

// The layout of a kind; an empty list for any other kind.
gui::windowDefinitionList sdlg_Layout(int kind);
// The same as a list of heap terms for the GUI library's dialog creation.
const CVX_XGI::windef_list_struct* sdlg_DialogDef(int kind);

} // namespace cvx::edit
