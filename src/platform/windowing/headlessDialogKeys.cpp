// The headless dialog manager's keyboard handling: Tab between tab stops, Enter for the default
// push button, Escape for cancel; other messages for the dialog are dispatched.
#include "headlessUi.h"
#include "platform/textCase.h"

namespace cvx::platform {

namespace {

// Decides whether a message belongs to a dialog and, if so, handles it completely, returning true.
// Tab moves the focus, while Enter and Escape become wmCommand messages sent to the dialog. Other
// messages pass through dispatch(), so a caller must not dispatch a message again after a true
// result.
constexpr std::uint32_t wmKeyDown = 0x100, wmChar = 0x102, wmCommand = 0x111;
constexpr std::uint32_t vkTab = 9, vkReturn = 13, vkEscape = 27, vkShift = 0x10;
constexpr std::uint32_t wsTabStop = 0x10000u, wsVisible = 0x10000000u, wsDisabled = 0x08000000u;
constexpr std::uint32_t idOk = 1, idCancel = 2, bsDefPushButton = 1;

} // namespace

bool headlessUi::isDialogMessage(windowHandle dialog, const nativeMessage& m) {
  const windowRecord* d = find(dialog);
  if (!d || d->className != u"#32770") return false;
  bool inside = false;
  // Climbs from the message's window through its parents, so nested controls and the dialog itself
  // both count.
  for (windowHandle w = m.window; w != 0 && !inside; w = parent(w)) inside = w == dialog;
  if (!inside) return false;
  const bool navigationKey = m.wParam == vkTab || m.wParam == vkReturn || m.wParam == vkEscape;
  if (m.message == wmChar && navigationKey) return true; // the key-down did the work
  if (m.message != wmKeyDown || !navigationKey) {
    dispatch(m);
    return true;
  }
  const std::vector<windowHandle> controls = d->children;
  if (m.wParam == vkTab) {
    std::vector<windowHandle> stops;
    for (windowHandle c : controls) {
      // A stop must be visible and enabled as well as carry the tab-stop style.
      const std::uint32_t s = style(c);
      if ((s & wsTabStop) && (s & wsVisible) && !(s & wsDisabled)) stops.push_back(c);
    }
    if (stops.empty()) return true;
    // The value stops.size() means that the focus is on none of the stops.
    std::size_t at = stops.size();
    for (std::size_t i = 0; i < stops.size(); ++i)
      if (stops[i] == focus_) at = i;
    const bool back = keyHeld(static_cast<std::int32_t>(vkShift));
    std::size_t next = 0;
    // Without a current stop, Tab takes the first and Shift+Tab the last. Otherwise the index
    // wraps; adding the size before subtracting keeps it unsigned: with 3 stops, back from 0 gives
    // (0 + 2) % 3 = 2.
    if (at == stops.size())
      next = back ? stops.size() - 1 : 0;
    else
      next = back ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    setFocus(stops[next]);
    return true;
  }
  if (m.wParam == vkEscape) {
    send(dialog, wmCommand, idCancel, 0);
    return true;
  }
  for (windowHandle c : controls) {
    const windowRecord* w = find(c);
    // The low four style bits hold the button kind. The first usable default button in child order
    // wins.
    if (w && equalIgnoringCase(w->className, u"BUTTON") && (w->style & 15) == bsDefPushButton &&
        (w->style & wsVisible) && !(w->style & wsDisabled)) {
      send(dialog, wmCommand, w->id & 0xFFFF, c);
      return true;
    }
  }
  // Without such a button the dialog still gets idOk, with 0 as the control.
  send(dialog, wmCommand, idOk, 0);
  return true;
}

} // namespace cvx::platform
