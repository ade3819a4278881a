// The native message that posting an event to a window becomes (the program's events that have
// a native form), or nothing for an event kind without one.
#pragma once

#include "events.h"

#include <optional>

namespace cvx::gui {

struct postedMessage {
  std::uint32_t message = 0, wParam = 0, lParam = 0;
  bool operator==(const postedMessage&) const = default;
};

// Mouse events carry their point as payload word 1, key modifier 2 and button 3.
std::optional<postedMessage> postedMessageFor(const event& e);

} // namespace cvx::gui
