// The Find, Replace and Go To dialogs as windows: opening them from the editor's commands, and
// their event handler, which hands button presses to the dialogs' logic and tells the editor's
// owner what happened (e_User 9100-9103 at creation, 0 at destruction, 3 for Help, 10006).
#pragma once

#include "cvxgui/guiRecords.h"

#include <cstdint>

namespace cvx::edit {

// The dialog commands: 9077 Find, 9078 Replace (the open one is kept), 9079 search again, 9081
// go to line, 9082 go to position; other numbers do nothing.
void sdlg_Command(long window, int command);
// Ends the dialogs open on an editor window (before the editor goes).
void sdlg_CloseFor(long window);
// The Replace dialog that is open, 0 when none.
long sdlg_OpenReplace();

// One event of a dialog window: true with *result set when handled.
bool handleDialogEvent(long dialog, CVX_XGI::event_struct* event, std::int32_t* result);
const CVX_XGI::RAVAVE_EHANDLER_STRUCT& dialogHandler();

} // namespace cvx::edit

extern "C" int cvxedit_handleDialogEvent(long dialog, CVX_XGI::event_struct* event, std::int32_t* result);
