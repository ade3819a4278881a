// Events as the program sees them: a kind (the functor number of the program's event domain) and
// its payload words, here as neutral values (numbers, points, rectangles, integer lists, control
// information). The API layer lays them out as an `event_struct` with heap records.
#pragma once

#include "windowTypes.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cvx::gui {

namespace eventKind {
inline constexpr std::int32_t create = 1, destroy = 2, getFocus = 3, loseFocus = 4, size = 5, move = 6,
                              update = 7, eraseBackground = 8, closeRequest = 9, mouseDown = 10, mouseUp = 11,
                              mouseDouble = 12, mouseMove = 13, character = 14, keyDown = 15, keyUp = 16,
                              vScroll = 17, hScroll = 18, menu = 19, initMenu = 20, control = 21, timer = 22,
                              ownerMeasureItem = 23, ownerDraw = 24, dde = 25, endSession = 26, native = 27,
                              user = 28, endApplication = 29, state = 30, activate = 31, deactivate = 32,
                              mdiActivate = 33, mdiDeactivate = 34, mouseWheel = 35;
}

// `controlInfo` of an `e_control` event: functor 1 `scroll` (code, position), 2 `getfocus`,
// 3 `losefocus`, 4 `modified`, 5 `selchanged`, 6 `activated`, 7 `closeup`, 8 `dropdown`.
struct controlInfo {
  std::int32_t functor = 6;
  std::int32_t code = 0;
  std::int32_t position = 0;
  bool operator==(const controlInfo&) const = default;
};

using eventWord = std::variant<std::int32_t, point, rectangle, std::vector<std::int32_t>, controlInfo>;

struct event {
  std::int32_t kind = 0;
  std::vector<eventWord> payload;
  bool operator==(const event&) const = default;
};

// The functor name of an event kind ("e_keydown"), "e_<n>" for unknown kinds.
std::string eventKindName(std::int32_t kind);

// The text form of an event: the kind's name, then each payload word after a space; points as
// pnt(x,y), rectangles as rct(l,t,r,b), lists as [a,b], control information by its functor.
std::string eventText(const event& e);

} // namespace cvx::gui
