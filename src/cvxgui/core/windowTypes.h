// The window-type numbers (`wintype`) by which every API function decides what it may do with a
// window, and the key-modifier bits that keyboard, mouse and menu events carry.
#pragma once

#include <cstdint>

namespace cvx::gui {

namespace wintype {
inline constexpr std::int32_t none = 0, topLevel = 1, child = 2, screen = 3, task = 4, modalDialog = 6,
                              modelessDialog = 7, pushButton = 8, radioButton = 9, checkBox = 10,
                              horizontalScrollBar = 11, verticalScrollBar = 12, edit = 13, staticText = 14,
                              listBox = 15, listButton = 16, listEdit = 17, groupBox = 18, icon = 19,
                              programClass = 20, printJob = 25, picture = 26, metafile = 27;
inline constexpr bool isControl(std::int32_t t) {
  return t >= pushButton && t <= programClass;
}
// The library's own windows with records: top-level, child and task windows, dialogs and
// program-class windows.
inline constexpr bool isLibraryWindow(std::int32_t t) {
  return t == topLevel || t == child || t == task || t == modalDialog || t == modelessDialog ||
         t == programClass;
}
} // namespace wintype

namespace keyModifier {
inline constexpr std::uint32_t shift = 1, control = 2, alt = 4;
}

struct rectangle {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const rectangle&) const = default;
};

struct point {
  std::int32_t x = 0, y = 0;
  bool operator==(const point&) const = default;
};

} // namespace cvx::gui
