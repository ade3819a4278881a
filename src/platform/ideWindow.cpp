// Window look-up and copy-data delivery on a host without a window system (see ideWindow.h).
#include "platform/ideWindow.h"

namespace cvx::platform {

windowHandle findWindow(std::u16string_view, std::u16string_view) {
  return noWindow;
}

std::intptr_t sendCopyData(windowHandle, std::span<const std::uint8_t>) {
  return 0;
}

} // namespace cvx::platform
