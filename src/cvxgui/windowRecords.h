// Window records (`_win_data`): made when a library window is created, kept in its window word
// 0, released when it is destroyed. A window without a record reads as a zeroed scratch record.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

namespace cvx::gui {

CVX_XGI::_win_data* newWindowRecord();
void releaseWindowRecord(platform::windowHandle window);
// The record of a library window; null when the window has none.
CVX_XGI::_win_data* recordOf(platform::windowHandle window);

} // namespace cvx::gui
