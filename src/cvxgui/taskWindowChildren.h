// The task window's active child: the top-level or child window inside it that is shown active
// and whose menu the task window shows. Children become active when they are created or clicked,
// and give the task window its own menu back when they are destroyed; menu commands go to an
// active child that has a menu of its own.
#pragma once

#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::gui {

// WM_PARENTNOTIFY of a library window (the task window's for created and destroyed children;
// button presses for every window). A right-button press is delivered by the caller.
void childNotified(platform::windowHandle window, std::uint32_t wParam, std::uint32_t lParam);

// The window a menu command of `window` goes to: its active child when `window` is not a child
// window and the active child has a menu of its own, else `window`.
platform::windowHandle menuCommandTarget(platform::windowHandle window);

// At the task window's destruction: the records of the library's other pop-up windows and of
// the windows inside them are released (the windows live on without events).
void releaseLibraryPopups(platform::windowHandle task);

} // namespace cvx::gui
