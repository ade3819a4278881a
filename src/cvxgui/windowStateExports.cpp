// Exports that set and read a window's state as flag numbers (visible, enabled, minimised,
// maximised, the default push button; read back with the window's look), and those that ask
// about and change which window is active: the program's own windows, the foreground window and
// bringing a window to the top.
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "subclassing.h"
#include "windowChecks.h"
#include "windowRecords.h"

#include <vector>

namespace cvx::gui {
namespace {

namespace flag {
constexpr std::uint32_t border = 1, sizingBorder = 2, dialogFrame = 3, systemMenu = 4, maximizeBox = 5,
                        minimizeBox = 6, horizontalScroll = 7, verticalScroll = 8, caption = 9, visible = 10,
                        invisible = 11, disabled = 12, enabled = 13, maximized = 14, minimized = 15,
                        restored = 16, defaultButton = 23, multiLine = 28, threeState = 50;
}

// The state information of `e_state` events: functors without arguments.
namespace stateInfo {
constexpr std::uint32_t disabled = 3, enabled = 4, invisible = 5, visible = 6;
}

constexpr int swHide = 0, swShowNormal = 1, swShowMinimized = 2, swShowMaximized = 3, swShow = 5;

bool isDialog(std::int32_t type) {
  return type == wintype::modalDialog || type == wintype::modelessDialog;
}

void deliverState(platform::windowHandle window, std::uint32_t info) {
  auto* term = reinterpret_cast<std::uint32_t*>(kernel::AllocAtomicHeapWithContext(4, guiProfileContext, 0));
  term[0] = info;
  CVX_XGI::event_struct stateEvent{static_cast<std::uint32_t>(eventKind::state), {}};
  stateEvent.payload[0] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(term));
  deliverRecord(window, 0, stateEvent);
}

void rememberStyle(platform::windowHandle window, std::uint32_t bit, bool set) {
  if (CVX_XGI::_win_data* record = recordOf(window))
    record->style = set ? (record->style | bit) : (record->style & ~bit);
}

void refreshMdiWindowMenu(std::int32_t type) {
  if (type != wintype::topLevel) return;
  if (const platform::windowHandle client = mdiClientWindow())
    windowService().send(client, native::wmMdiRefreshMenu, 0, 0);
}

// The focus moves to the window's parent when the window that had it is hidden or disabled.
void passFocusOn(long window, platform::windowHandle focusBefore) {
  if (focusBefore == handleOf(window)) windowService().setFocus(handleOf(CVX_XGI::win_GetParent(window)));
}

// Makes `window` its dialog's default push button: the one that was the default becomes a plain
// push button, the parent learns the new default's identifier.
void makeDefaultButton(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle parent = ui.parent(window);
  for (platform::windowHandle other : ui.descendants(parent)) {
    if (other == window || (ui.style(other) & 15) != native::bsDefPushButton) continue;
    ui.send(other, native::bmSetStyle, native::bsPushButton, 0);
    break;
  }
  ui.send(parent, native::dmSetDefId, ui.controlId(window), 0);
  ui.send(window, native::bmSetStyle, native::bsDefPushButton, 1);
}

// The predefined class whose style numbers the control's flags are read with (0: none).
std::uint8_t flagClassOf(std::int32_t type) {
  switch (type) {
  case wintype::pushButton:
  case wintype::radioButton:
  case wintype::checkBox:
    return native::atomButton;
  case wintype::horizontalScrollBar:
  case wintype::verticalScrollBar:
    return native::atomScrollBar;
  case wintype::edit:
    return native::atomEdit;
  case wintype::staticText:
  case wintype::icon:
    return native::atomStatic;
  case wintype::listBox:
    return native::atomListBox;
  case wintype::listButton:
  case wintype::listEdit:
    return native::atomComboBox;
  default:
    return 0;
  }
}

CVX_XGI::wsflags_struct* heapFlagList(const std::vector<std::uint32_t>& flags) {
  auto* cells = reinterpret_cast<CVX_XGI::wsflags_struct*>(kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>(12 * (flags.size() + 1)), guiProfileContext, 0));
  for (std::size_t i = 0; i < flags.size(); ++i) cells[i] = {1, flags[i], &cells[i + 1]};
  cells[flags.size()] = {2, 0, nullptr};
  return cells;
}

// The state flags, the first one first (the algorithm puts each new flag in front).
std::vector<std::uint32_t> stateFlags(long window, std::int32_t type) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle handle = handleOf(window);
  const std::uint32_t nativeStyle = ui.style(handle);
  std::vector<std::uint32_t> reversed; // built back to front
  if (wintype::isControl(type)) {
    // Only the style is read here: the extended style carries no control flag of its own.
    const std::vector<std::uint32_t> base = flagsFromStyle(flagClassOf(type), nativeStyle, 0);
    reversed.assign(base.rbegin(), base.rend());
  }
  reversed.push_back(ui.isEnabled(handle) ? flag::enabled : flag::disabled);
  reversed.push_back(ui.isVisible(handle) ? flag::visible : flag::invisible);
  reversed.push_back((nativeStyle & native::wsMinimize)   ? flag::minimized
                     : (nativeStyle & native::wsMaximize) ? flag::maximized
                                                          : flag::restored);
  // A subclassed window's record remembers no style of its own: its native style counts.
  const bool subclassed = isSubclassed(handle);
  if (wintype::isLibraryWindow(type) || subclassed) {
    const CVX_XGI::_win_data* record = recordOf(handle);
    const std::uint32_t style = isDialog(type) || subclassed || !record ? nativeStyle : record->style;
    const std::pair<std::uint32_t, std::uint32_t> looks[] = {
        {native::wsHScroll, flag::horizontalScroll}, {native::wsVScroll, flag::verticalScroll},
        {native::wsSysMenu, flag::systemMenu},       {native::wsMaximizeBox, flag::maximizeBox},
        {native::wsMinimizeBox, flag::minimizeBox},  {native::wsCaption, flag::caption}};
    for (const auto& [bits, number] : looks)
      if ((style & bits) == bits) reversed.push_back(number);
    if (style & native::wsThickFrame)
      reversed.push_back(flag::sizingBorder);
    else if (isDialog(type) || (style & native::wsDlgFrame))
      reversed.push_back(flag::dialogFrame);
    else if (style & native::wsBorder)
      reversed.push_back(flag::border);
  } else if (type == wintype::edit && (nativeStyle & native::esMultiLine)) {
    reversed.push_back(flag::multiLine);
  } else if (type == wintype::checkBox &&
             ((nativeStyle & 15) == native::bs3State || (nativeStyle & 15) == native::bsAuto3State)) {
    reversed.push_back(flag::threeState);
  }
  return {reversed.rbegin(), reversed.rend()};
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetState(long window, const wsflags_struct* flags) {
  if (!flags || flags->tag != 1) return;
  cvx::platform::nativeUi& ui = windowService();
  const std::int32_t type = win_GetType(window);
  const cvx::platform::windowHandle handle = handleOf(window);
  const cvx::platform::windowHandle focusBefore = ui.focus();
  for (; flags && flags->tag == 1; flags = flags->next) {
    switch (flags->value) {
    case flag::visible:
      rememberStyle(handle, native::wsVisible, true);
      ui.showWindow(handle, swShow);
      refreshMdiWindowMenu(type);
      deliverState(handle, stateInfo::visible);
      break;
    case flag::invisible:
      rememberStyle(handle, native::wsVisible, false);
      ui.showWindow(handle, swHide);
      refreshMdiWindowMenu(type);
      passFocusOn(window, focusBefore);
      deliverState(handle, stateInfo::invisible);
      break;
    case flag::disabled:
      rememberStyle(handle, native::wsDisabled, true);
      ui.enableWindow(handle, false);
      passFocusOn(window, focusBefore);
      deliverState(handle, stateInfo::disabled);
      break;
    case flag::enabled:
      rememberStyle(handle, native::wsDisabled, false);
      ui.enableWindow(handle, true);
      deliverState(handle, stateInfo::enabled);
      break;
    case flag::maximized:
      ui.showWindow(handle, swShowMaximized);
      break;
    case flag::minimized:
      ui.showWindow(handle, swShowMinimized);
      break;
    case flag::restored:
      ui.showWindow(handle, swShowNormal);
      break;
    case flag::defaultButton:
      if (type != wintype::pushButton) raiseGuiError(6001, u"win_SetState: Unsupported window type");
      makeDefaultButton(handle);
      break;
    default:
      if (state().validation) raiseGuiError(6010, u"win_SetState: unsupported state");
      break;
    }
    // A handler of a state event may have destroyed the window.
    if (!ui.isWindow(handle)) return;
  }
}

wsflags_struct* CVX_XGI_STDCALL win_GetState(long window) {
  return heapFlagList(stateFlags(window, win_GetType(window)));
}

void CVX_XGI_STDCALL win_IsOwn(long window) {
  requireWindow(window, u"win_IsOwn: Window handle is invalid");
  if (!windowService().isOwnWindow(handleOf(window))) cvx::kernel::Run_Fail();
}

void CVX_XGI_STDCALL win_SetActiveWindow(long window) {
  requireWindow(window, u"win_SetActiveWindow: Window handle is invalid");
  windowService().setForegroundWindow(handleOf(window));
}

long CVX_XGI_STDCALL win_GetActiveWindow() {
  cvx::platform::nativeUi& ui = windowService();
  const cvx::platform::windowHandle foreground = ui.foregroundWindow();
  if (foreground == 0 || !ui.isWindow(foreground))
    raiseGuiError(6317, u"win_GetActiveWindow: No active window");
  // In MDI mode the task window stands for its active document window.
  if (foreground == handleOf(xgi_GetTaskWin()))
    if (const cvx::platform::windowHandle client = mdiClientWindow())
      if (const auto document =
              static_cast<cvx::platform::windowHandle>(ui.send(client, native::wmMdiGetActive, 0, 0));
          document != 0 && ui.isWindow(document))
        return static_cast<long>(document);
  return static_cast<long>(foreground);
}

void CVX_XGI_STDCALL win_BringToTop(long window) {
  requireWindow(window, u"win_BringToTop: Window handle is invalid");
  windowService().bringToTop(handleOf(window));
  if (isDialog(win_GetType(window))) state().taskData.words[currentDialogWord] = handleOf(window);
}

} // namespace CVX_XGI
