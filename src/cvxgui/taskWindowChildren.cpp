// The active child is process-wide (libraryState::activeChild). Activating a child: the previous
// one is shown inactive (WM_NCACTIVATE 0), the task window shows the child's menu (its own when
// the child has none), the child is shown active, takes the focus, comes to the top and is
// updated at once. A click in a child window is told to its parent and then to the parent's
// parent: a window that acted on it makes its parent ignore it once.
#include "taskWindowChildren.h"

#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "libraryState.h"
#include "windowRecords.h"

#include <string>

namespace cvx::gui {
namespace {

constexpr std::uint32_t wsExControlParent = 0x10000;
using native::wmNcActivate;

bool isActivatable(platform::windowHandle child) {
  const CVX_XGI::_win_data* record = recordOf(child);
  return record && (record->winType == wintype::topLevel || record->winType == wintype::child);
}

// The menu a window shows in the task window: its own, else none.
platform::menuHandle ownMenu(platform::windowHandle window) {
  const CVX_XGI::_win_data* record = recordOf(window);
  return record && !record->noOwnMenu ? record->menu : 0;
}

void showTaskMenu(platform::windowHandle task, platform::menuHandle menu) {
  const CVX_XGI::_win_data* record = recordOf(task);
  windowService().setWindowMenu(task, menu ? menu : (record ? record->menu : 0));
}

bool focusInside(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  for (platform::windowHandle w = ui.focus(); w != 0; w = ui.parent(w))
    if (w == window) return true;
  return false;
}

void activate(platform::windowHandle task, platform::windowHandle child) {
  platform::nativeUi& ui = windowService();
  platform::windowHandle& active = state().activeChild;
  if (active && active != child && ui.isWindow(active)) ui.send(active, wmNcActivate, 0, 0);
  showTaskMenu(task, ownMenu(child));
  active = child;
  ui.send(child, wmNcActivate, 1, 0);
  ui.setFocus(child);
  ui.bringToTop(child);
  ui.updateWindow(child);
}

// The child of `window` under a point of its client area; the latest made wins where they overlap.
platform::windowHandle childAt(platform::windowHandle window, std::int32_t x, std::int32_t y) {
  platform::nativeUi& ui = windowService();
  platform::windowHandle found = 0;
  for (platform::windowHandle w : ui.descendants(window)) {
    if (ui.parent(w) != window || !ui.isVisible(w)) continue;
    const platform::nativeRect r = ui.windowRect(w);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) found = w;
  }
  return found;
}

// Whether the parent of `window` hears of the same click.
bool parentHearsToo(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  return (ui.style(window) & native::wsChild) && !(ui.extendedStyle(window) & native::wsExNoParentNotify) &&
         ui.parent(window) != 0;
}

void clicked(platform::windowHandle window, std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  libraryState& s = state();
  if (s.clickTold) {
    s.clickTold = false; // a window inside this one acted on the click already
    return;
  }
  if ((ui.style(window) & native::wsChild) && (ui.extendedStyle(window) & wsExControlParent)) return;
  const auto x = static_cast<std::int16_t>(lParam & 0xFFFF), y = static_cast<std::int16_t>(lParam >> 16);
  const platform::windowHandle child = childAt(window, x, y);
  if (child && !focusInside(child)) {
    if (window != s.taskWindow)
      ui.setFocus(child);
    else if (isActivatable(child))
      activate(window, child);
  }
  s.clickTold = parentHearsToo(window);
}

} // namespace

void childNotified(platform::windowHandle window, std::uint32_t wParam, std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  const auto child = static_cast<platform::windowHandle>(lParam);
  const bool task = window == state().taskWindow;
  switch (wParam & 0xFFFF) {
  case native::wmCreate:
    if (task && isActivatable(child)) activate(window, child);
    break;
  case native::wmDestroy:
    if (task && isActivatable(child)) {
      showTaskMenu(window, 0);
      ui.drawMenuBar(window);
      ui.setFocus(window);
      state().activeChild = 0;
    }
    break;
  case native::wmLButtonDown:
  case native::wmRButtonDown:
    clicked(window, lParam);
    break;
  default:
    break;
  }
}

platform::windowHandle menuCommandTarget(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle active = state().activeChild;
  if ((ui.style(window) & native::wsChild) || !active || !ui.isWindow(active) || !ownMenu(active))
    return window;
  return active;
}

void releaseLibraryPopups(platform::windowHandle task) {
  platform::nativeUi& ui = windowService();
  for (platform::windowHandle w : ui.topLevelWindows()) {
    if (w == task || !ui.isOwnWindow(w) || !(ui.style(w) & native::wsPopup)) continue;
    if (ui.className(w).rfind(u"ZBL", 0) != 0) continue;
    for (platform::windowHandle inside : ui.descendants(w)) releaseWindowRecord(inside);
    releaseWindowRecord(w);
  }
  state().activeChild = 0;
}

} // namespace cvx::gui
