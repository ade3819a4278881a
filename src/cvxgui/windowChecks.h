// What the window exports share: a program's window handle as the window service's, and the
// validated check that it names a window.
#pragma once

#include "libraryState.h"

namespace cvx::gui {

inline platform::windowHandle handleOf(long window) {
  return static_cast<platform::windowHandle>(window);
}

// Raises 6000 with `text` when validation is on and the handle names no window.
inline void requireWindow(long window, const char16_t* text) {
  if (state().validation && !windowService().isWindow(handleOf(window))) raiseGuiError(6000, text);
}

} // namespace cvx::gui
