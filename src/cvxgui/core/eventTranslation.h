// Native window messages into the events a library window delivers to the program. Works on plain
// numbers: what only a window system knows (a control's wintype and id, the paint rectangle, the
// wheel setting) comes in through the context.
#pragma once

#include "events.h"

#include <functional>
#include <optional>
#include <vector>

namespace cvx::gui {

// The key code that keyboard events carry for a virtual key: the library's own codes for cursor
// and editing keys (301-318, the Control variants of Left, Right, Home and End), 0x10000 plus
// the key for F1-F24, the virtual key itself otherwise.
struct keyCode {
  std::int32_t code = 0;
  bool special = false; // a code of the library's own: an `e_char` with it follows `e_keydown`
};
keyCode translateKey(std::uint32_t virtualKey, bool controlHeld);

// The scroll code of a window's own scroll bar (native 0-7 plus one, else 0) and of a scroll-bar
// control (native 0-5 plus one, else 0).
std::int32_t windowScrollCode(std::uint32_t nativeCode);
std::int32_t controlScrollCode(std::uint32_t nativeCode);

// The `controlInfo` of a control notification; nothing when no event is delivered for it, and
// functor 0 when the notification has no `e_control` form (it goes out as `e_native`).
std::optional<controlInfo> controlInfoFor(std::int32_t controlWintype, std::uint32_t notification,
                                          bool editChangeSuppressed);

// What the window procedure knows about the window and the system at the time of the message.
struct translationContext {
  std::uint32_t window = 0;
  std::uint32_t modifiers = 0; // key state when the message is translated: 1 shift, 2 control, 4 alt
  std::int32_t creationData = 0;
  rectangle paintRect;
  bool eraseEvents = true;
  bool editChangeSuppressed = false;
  bool dialogBeingCreated = false;                           // no `e_control` events meanwhile
  std::int32_t wheelLines = 3;                               // lines per wheel notch; -1 scrolls a page
  std::function<std::int32_t(std::uint32_t)> controlWintype; // 0 when unknown
  std::function<std::int32_t(std::uint32_t)> controlId;      // of scroll-bar controls
};

// The events, in delivery order, that one message to a library window becomes (none for
// messages that concern no handler).
std::vector<event> eventsForMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam,
                                    const translationContext& context);

} // namespace cvx::gui
