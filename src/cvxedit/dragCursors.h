// The editor library's own mouse cursors, shown while the selection is dragged: 101 while it is
// copied, 102 while it is moved. They are built into the library as monochrome images (a shared
// object carries no resource section), named by the numbers the GUI library's cursors never use.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::edit {

inline constexpr int copyCursor = 101, moveCursor = 102;

// A cursor as the window service makes one: 32 by 32 pixels, rows top to bottom of four bytes,
// the AND plane (1 keeps the screen) and the XOR plane (1 white, 0 black where the mask is 0).
struct DragCursorImage {
  static constexpr int size = 32;
  std::int32_t hotSpotX = 0, hotSpotY = 0;
  std::vector<std::uint8_t> andPlane, xorPlane;
};

// The image of cursor 101 or 102; nullopt for any other number.
std::optional<DragCursorImage> dragCursorImage(int number);

} // namespace cvx::edit
