// Owner-drawn items of menus and controls: WM_MEASUREITEM asks the program for an item's size,
// WM_DRAWITEM hands it the item's device context as the owner-draw target while `e_ownerdraw` is
// delivered. Every procedure of the library treats both messages this way.
#pragma once

#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::gui {

// The system's draw-item record (lParam of WM_DRAWITEM) and measure-item record (lParam of
// WM_MEASUREITEM) on the 32-bit platform.
struct drawItemRecord {
  std::uint32_t controlType, controlId, itemId, itemAction, itemState, control, dc;
  std::int32_t left, top, right, bottom;
  std::uint32_t itemData;
};
static_assert(sizeof(drawItemRecord) == 48);
struct measureItemRecord {
  std::uint32_t controlType, controlId, itemId, itemWidth, itemHeight, itemData;
};
static_assert(sizeof(measureItemRecord) == 24);

// Handles WM_DRAWITEM and WM_MEASUREITEM for `window` (result 1: both count as processed); false
// for any other message. A draw request while an owner draw is delivered draws nothing.
bool ownerDrawMessageTook(platform::windowHandle window, std::uint32_t message, std::uint32_t lParam,
                          std::int32_t& result);

} // namespace cvx::gui
