// Windows the library subclasses for the program (win_SetSubClassHandler): foreign windows and
// standard controls whose messages become events for a handler of the program before their own
// procedure sees them.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

namespace cvx::gui {

bool isSubclassed(platform::windowHandle window);
// The record of a subclassed window; null when the window is not subclassed.
CVX_XGI::_win_data* subclassedRecordOf(platform::windowHandle window);
// At shutdown: every subclassed window gets its own procedures back and the records go.
void releaseSubclasses();

} // namespace cvx::gui
