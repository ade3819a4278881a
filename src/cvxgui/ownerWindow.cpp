// Owners of boxes and common dialogs (see ownerWindow.h).
#include "ownerWindow.h"

#include "cvxgui/core/windowTypes.h"
#include "guiExports.h"
#include "libraryState.h"

namespace cvx::gui {

platform::windowHandle ownerWindowOf(platform::windowHandle window) {
  const auto taskWindow = static_cast<platform::windowHandle>(CVX_XGI::xgi_GetTaskWin());
  platform::nativeUi& ui = windowService();
  // Each step goes one parent up; a chain longer than the windows there are can only be a loop.
  for (std::size_t steps = 0; window != 0 && ui.isWindow(window) && steps < 100000; ++steps) {
    const long type = CVX_XGI::win_GetType(static_cast<long>(window));
    if (type == wintype::topLevel || type == wintype::modalDialog || type == wintype::modelessDialog)
      return window;
    if (type == wintype::none || type == wintype::screen || type == wintype::task) return taskWindow;
    window = static_cast<platform::windowHandle>(CVX_XGI::win_GetParent(static_cast<long>(window)));
  }
  return taskWindow;
}

platform::windowHandle ownerWindowFromFocus() {
  return ownerWindowOf(windowService().focus());
}

} // namespace cvx::gui
