// The editor window's event handler: every event is offered to the owner's handler first (with
// the exceptions of the owner table), then the editor reacts. The handler entry (handlerEntry.S)
// adapts the compiled-program calling convention to handleEditorEvent.
#pragma once

#include "cvxgui/guiRecords.h"

#include <cstdint>

namespace cvx::edit {

// Handles one event of an editor window: true with *result set when handled, false when the
// event fails (counts as not handled).
bool handleEditorEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result);

// The owner's answer to an e_User event the editor sends its own window (0 without an owner or
// when the owner fails).
std::int32_t sendUser(long window, std::uint32_t code, std::uint32_t data);

// The handler the editor installs on its windows: {entry, no object}.
const CVX_XGI::RAVAVE_EHANDLER_STRUCT& editorHandler();

// The context-menu commands (item ids 9060-9085); every id counts as handled.
void menu_Command(long window, int id);

} // namespace cvx::edit

// The cdecl target of the handler entry: nonzero when handled.
extern "C" int cvxedit_handleEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result);
