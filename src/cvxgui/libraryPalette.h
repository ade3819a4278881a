// The library's palette: one logical palette for the whole process, which every library window
// realises when it is about to get the focus or another window changed the system's palette.
#pragma once

#include "platform/windowing/nativeGraphics.h"

#include <cstdint>

namespace cvx::gui {

// Makes `palette` the library's palette (0: none); the library owns it from then on and deletes
// the one it replaces.
void setLibraryPalette(platform::gdiHandle palette);

// WM_QUERYNEWPALETTE and WM_PALETTECHANGED of a library window (the latter only when another
// window changed the palette): with a library palette, it is selected into the window's context
// (in the background for a change elsewhere) and realised, and a window whose entries changed is
// invalidated whole. True for these two messages, with the number of changed entries as result.
bool paletteMessageTook(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                        std::int32_t& result);

} // namespace cvx::gui
