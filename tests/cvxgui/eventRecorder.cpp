// The recording handler's C side: records the event in the current recorder.
#include "eventRecorder.h"

#include "cvxgui/core/events.h"

namespace cvx::gui::test {
recorder* current = nullptr;
}

extern "C" int gui_eventRecorded(long window, CVX_XGI::event_struct* event, long* result) {
  using namespace cvx::gui;
  *result = 0;
  if (!test::current) return 0;
  test::seenEvent e{event->kind, 0, {}};
  // The payload word need not be an address for other kinds, so it is cast here but read only for
  // state and update events.
  const auto* words = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(event->payload[0]));
  if (event->kind == static_cast<std::uint32_t>(eventKind::state)) e.first = words[0];
  if (event->kind == static_cast<std::uint32_t>(eventKind::update))
    for (int i = 0; i < 4; ++i) e.rect.push_back(static_cast<std::int32_t>(words[i]));
  // Recorded before the action and the failure checks, so an event the handler fails on is still
  // seen, and events the action causes come after it.
  test::current->seen.push_back(e);
  if (test::current->action) test::current->action(window, *event);
  for (std::uint32_t kind : test::current->failing)
    if (kind == event->kind) return 0;
  if (test::current->failsFor && test::current->failsFor(window, *event)) return 0;
  *result = test::current->result;
  return 1;
}
