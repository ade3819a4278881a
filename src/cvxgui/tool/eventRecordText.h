// The text of an event record as the library hands it to a handler: the payload words read back
// by the event kind (points, rectangles, lists and control information from their heap records)
// and printed as the event translation prints its events.
#pragma once

#include "cvxgui/guiRecords.h"

#include <string>

namespace cvx::gui::probe {

// "e_control 100 13 258 modified"; kinds whose records the probe does not read (owner drawing,
// DDE) print their name alone, and a state event its functor.
std::string eventRecordText(const CVX_XGI::event_struct& record);

} // namespace cvx::gui::probe
