// Calls of the program's event handlers: each inside a backtrack point and a trap of its own, so
// that a handler that fails counts as not handling its event and one that raises is reported
// without leaving the delivery.
#pragma once

#include "guiRecords.h"

#include <cstdint>

namespace cvx::gui {

enum class handlerEnd { handled, failed, raised };

struct handlerOutcome {
  handlerEnd end = handlerEnd::failed;
  std::int32_t result = 0; // the handler's result when it handled the event
};

// Calls the handler with the window and the event; a raised error is reported (see
// reportHandlerException) before this returns.
handlerOutcome callHandlerContained(long window, CVX_XGI::event_struct* event,
                                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler);

// Set while a native message is sent on the program's behalf: every handler call fails meanwhile.
void setNativeSendInProgress(bool on);

} // namespace cvx::gui
