// Windows the library subclasses for the program (win_SetSubClassHandler): foreign windows and
// standard controls whose messages become events for a handler of the program before their own
// procedure sees them.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

namespace cvx::gui {

bool isSubclassed(platform::windowHandle window);
// Puts `procedure` in front of a window's procedure and gives the one it replaced (which the new
// procedure passes messages on to). For a window subclassed for the program only the procedure
// saved behind the library's subclass procedure is replaced, so that the program's handler still
// hears every message first and the window gets the new procedure back when it is unsubclassed.
platform::windowProcedure setWindowProcedure(platform::windowHandle window,
                                             platform::windowProcedure procedure);
// The record of a subclassed window; null when the window is not subclassed.
CVX_XGI::_win_data* subclassedRecordOf(platform::windowHandle window);
// At shutdown: every subclassed window gets its own procedures back and the records go.
void releaseSubclasses();

} // namespace cvx::gui
