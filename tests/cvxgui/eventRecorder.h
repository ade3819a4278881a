// The recording event handler of the window tests (gui_handler_records, which calls
// gui_eventRecorded): each event is recorded with its kind (a state event's functor, an update's
// rectangle), then the test's action runs; the handler fails on the kinds the test names and
// otherwise answers the recorder's result.
#pragma once

#include "cvxgui/guiRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

extern "C" void gui_handler_records();

namespace cvx::gui::test {

struct seenEvent {
  std::uint32_t kind = 0;
  std::uint32_t first = 0;    // the state information's functor
  std::vector<int> rect = {}; // an update's rectangle as left, top, right, bottom
  bool operator==(const seenEvent&) const = default;
};

struct recorder {
  std::vector<seenEvent> seen;
  std::function<void(long window, const CVX_XGI::event_struct&)> action;
  std::vector<std::uint32_t> failing;                                      // kinds the handler fails on
  std::function<bool(long window, const CVX_XGI::event_struct&)> failsFor; // and events it fails on
  long result = 77; // the handler's result when it succeeds
};
// The recorder the handler writes to; none: the handler fails.
extern recorder* current;

} // namespace cvx::gui::test
