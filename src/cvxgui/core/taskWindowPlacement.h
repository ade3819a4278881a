// Where and how the task window is created from its window flags: a window with the whole caption
// is placed by the system; any other becomes a pop-up at (100, 100) of 500 x 400. Maximised and
// minimised are left out of the creation style and applied once the window exists.
#pragma once

#include "styleFlags.h"

#include <cstdint>
#include <span>

namespace cvx::gui {

struct taskWindowPlacement {
  std::uint32_t fullStyle = 0;     // the style as the flags ask for it, kept in the window record
  std::uint32_t creationStyle = 0; // without maximise and minimise; WS_POPUP without a caption
  std::uint32_t extendedStyle = 0;
  bool placedBySystem = false; // position and size left to the system
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

taskWindowPlacement placeTaskWindow(std::span<const std::uint32_t> flags);

} // namespace cvx::gui
