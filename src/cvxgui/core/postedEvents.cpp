// Events to posted messages: the library's private user message for `e_user`, the native
// message of every other kind that has one; mouse positions as y << 16 | x, key modifiers as the
// mouse key-state bits of Shift and Control.
#include "postedEvents.h"

#include "nativeConstants.h"

namespace cvx::gui {
namespace {

// An event's payload is unpacked by position and type into the two parameters of a native message.
// The helpers yield 0 for a payload word that is absent or of another type, so a short payload
// still gives a complete message. Mouse kinds combine three of them: the point goes to lParam, the
// modifiers to wParam, and the button selects the message number.
std::uint32_t number(const event& e, std::size_t i) {
  if (i >= e.payload.size()) return 0;
  // A negative number keeps its bit pattern: -1 becomes 0xFFFFFFFF.
  if (const auto* v = std::get_if<std::int32_t>(&e.payload[i])) return static_cast<std::uint32_t>(*v);
  return 0;
}

std::uint32_t position(const event& e) {
  const point* p = e.payload.empty() ? nullptr : std::get_if<point>(&e.payload[0]);
  if (!p) return 0;
  // For x = 5 and y = 2 this gives 0x20005.
  return (static_cast<std::uint32_t>(p->y) << 16) + static_cast<std::uint32_t>(p->x);
}

std::uint32_t keyState(const event& e) {
  const std::uint32_t modifiers = number(e, 1);
  // The library's modifier bits are translated one by one; modifiers other than Shift and Control
  // are dropped.
  return ((modifiers & keyModifier::shift) ? native::mkShift : 0) |
         ((modifiers & keyModifier::control) ? native::mkControl : 0);
}

} // namespace

std::optional<postedMessage> postedMessageFor(const event& e) {
  using namespace native;
  // Computed for every kind but used by the button kinds alone. An absent button word reads as 0
  // and so counts as left; any other number means right.
  const bool left = number(e, 2) == 0;
  switch (e.kind) {
  case eventKind::native:
    // The payload already holds message number, wParam and lParam, which pass through unchanged.
    return postedMessage{number(e, 0), number(e, 1), number(e, 2)};
  case eventKind::user:
    return postedMessage{wmUserEvent, number(e, 0), number(e, 1)};
  case eventKind::menu:
    // The mask clears the high word, where a control would put its notification code; with lParam
    // 0 the message reads as a menu choice.
    return postedMessage{wmCommand, number(e, 0) & 0xFFFF, 0};
  case eventKind::destroy:
    return postedMessage{wmDestroy, 0, 0};
  case eventKind::getFocus:
    return postedMessage{wmSetFocus, 0, 0};
  case eventKind::loseFocus:
    return postedMessage{wmKillFocus, 0, 0};
  case eventKind::move:
    // Here the position comes as two separate numbers, x then y, not as a point.
    return postedMessage{wmMove, 0, (number(e, 1) << 16) + number(e, 0)};
  case eventKind::update:
    return postedMessage{wmPaint, 0, 0};
  case eventKind::closeRequest:
    return postedMessage{wmClose, 0, 0};
  case eventKind::mouseDown:
    return postedMessage{left ? wmLButtonDown : wmRButtonDown, keyState(e), position(e)};
  case eventKind::mouseUp:
    return postedMessage{left ? wmLButtonUp : wmRButtonUp, keyState(e), position(e)};
  case eventKind::mouseDouble:
    return postedMessage{left ? wmLButtonDblClk : wmRButtonDblClk, keyState(e), position(e)};
  case eventKind::mouseMove:
    return postedMessage{wmMouseMove, keyState(e), position(e)};
  case eventKind::endSession:
    // Posts the question whether the session may end, not wmEndSession, which reports the outcome.
    return postedMessage{wmQueryEndSession, 0, 0};
  case eventKind::character:
    // The 1 is the repeat count in the low word of lParam: one key press.
    return postedMessage{wmChar, number(e, 0), 1};
  default:
    return std::nullopt;
  }
}

} // namespace cvx::gui
