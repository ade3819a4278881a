// Delivery of events to a library window's handler: the neutral event laid out as an
// `event_struct` (records of its payload on the collected heap), the handler called inside a
// backtrack point and a trap, and the result by the message's handled rule.
#pragma once

#include "cvxgui/core/events.h"
#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::gui {

struct deliveryResult {
  bool handled = false;   // a handler ran and succeeded
  std::int32_t value = 0; // what the window procedure returns for the message
};

// Delivers one event for `message` to the window's handler.
deliveryResult deliverEvent(platform::windowHandle window, std::uint32_t message, const event& e);
// Delivers an event record as the program laid it out.
deliveryResult deliverRecord(platform::windowHandle window, std::uint32_t message,
                             CVX_XGI::event_struct record);
// Delivers the destroy event with the window marked as the one being destroyed, so that what its
// handler asks of the library sees it going; the mark of an outer destruction is put back after.
void deliverDestroyEvent(platform::windowHandle window, std::uint32_t message);

} // namespace cvx::gui
