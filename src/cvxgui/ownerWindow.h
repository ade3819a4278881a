// The window that owns the boxes and common dialogs the library shows: the nearest top-level
// window or dialog at or above a window, else the task window.
#pragma once

#include "platform/windowing/nativeUi.h"

namespace cvx::gui {

// Up from `window` through its parents: a top-level window or dialog is the owner; the screen, the
// task window, a window the library does not know or no window at all give the task window (0
// when there is none).
platform::windowHandle ownerWindowOf(platform::windowHandle window);
// The owner for the window that has the focus.
platform::windowHandle ownerWindowFromFocus();

} // namespace cvx::gui
