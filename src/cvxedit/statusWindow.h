// The status line's own child window along the top of an editor: it paints the status fields
// of the editor whose window is its data word.
#pragma once

#include "cvxgui/guiRecords.h"

#include <cstdint>

namespace cvx::edit {

bool handleStatusLineEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result);
const CVX_XGI::RAVAVE_EHANDLER_STRUCT& statusLineHandler();

} // namespace cvx::edit

extern "C" int cvxedit_handleStatusLineEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result);
