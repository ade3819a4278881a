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

// The fields of a native draw-item record that `e_ownerdraw` carries (native owner-draw type:
// 1 menu, 2 list box, 3 combo box, 4 button; action and state bits as the system gives them).
struct drawItemFields {
  std::uint32_t controlType = 0, controlId = 0, itemId = 0, action = 0, state = 0, control = 0;
  rectangle rect;
  std::uint32_t itemData = 0;
};
// `e_ownerdraw`: control kind (0 menu, 1 list box, 2 combo box, 3 button), control id, item id,
// the action list, the state list, the control, the item's rectangle and its data; a menu item's
// control id, control and data stay 0.
event ownerDrawEvent(const drawItemFields& item);
// `e_ownermeasureitem` from the fields of a measure-item record, with the same rule for menus.
event measureItemEvent(std::uint32_t controlType, std::uint32_t controlId, std::uint32_t itemId,
                       std::uint32_t itemData);
// The item size that a measure-item handler's result gives: width in the low 16 bits, height in
// the high 16 bits, each 10 when 0.
struct itemSize {
  std::uint32_t width = 10, height = 10;
};
itemSize measuredItemSize(std::int32_t handlerResult);

} // namespace cvx::gui
