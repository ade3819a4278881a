// The headless model's window state: update regions and painting, scrolling a client area,
// showing and enabling, the foreground window and the program's own windows.
#include "headlessUi.h"

#include <algorithm>

namespace cvx::platform {

// Keeps, for each window record, the update region, the show and enable bits and the foreground
// handle, and writes the calls that change them to the log. Invalidated areas gather through
// addToUpdateRegion, which marks the paint as due. Either nextPaint hands out WM_PAINT or
// updateWindow sends it straight away; both clear only the due mark, so the region stays until
// beginPaint or validate removes it. Visibility, minimising and enabling live as bits in the
// window's style. Screen positions come from walking up the parents.
std::string headlessHex(std::uint32_t v);

namespace {

constexpr std::uint32_t wmPaint = 15, wmEraseBkgnd = 20;
constexpr std::uint32_t wsVisible = 0x10000000u, wsDisabled = 0x08000000u, wsMinimize = 0x20000000u,
                        wsMaximize = 0x01000000u, wsPopup = 0x80000000u;
constexpr int swHide = 0, swShowNormal = 1, swShowMinimized = 2, swShowMaximized = 3, swShow = 5,
              swShowMinNoActive = 7;

std::string rectText(const nativeRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

bool isEmpty(const nativeRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that do not meet give an inverted result (right before left, or bottom before top),
// so callers test it with isEmpty before use.
nativeRect intersection(const nativeRect& a, const nativeRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The parts of `from` outside `cut`: at most four rectangles (above, below, left, right).
void subtract(const nativeRect& from, const nativeRect& cut, std::vector<nativeRect>& out) {
  const nativeRect common = intersection(from, cut);
  if (isEmpty(common)) {
    out.push_back(from);
    return;
  }
  // Above and below take the full width; left and right span only the rows of the common part, so
  // the pieces never overlap. Cutting 2,3,5,6 out of 0,0,10,10 gives 0,0,10,3, then 0,6,10,10,
  // then 0,3,2,6 and 5,3,10,6.
  const nativeRect pieces[] = {{from.left, from.top, from.right, common.top},
                               {from.left, common.bottom, from.right, from.bottom},
                               {from.left, common.top, common.left, common.bottom},
                               {common.right, common.top, from.right, common.bottom}};
  for (const nativeRect& piece : pieces)
    if (!isEmpty(piece)) out.push_back(piece);
}

} // namespace

void headlessUi::addToUpdateRegion(windowRecord& w, const nativeRect* rect, bool erase) {
  const nativeRect client{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  const nativeRect area = rect ? intersection(*rect, client) : client;
  if (!isEmpty(area)) {
    // Kept without overlaps, so that the rectangles can be subtracted one by one.
    std::vector<nativeRect> added{area};
    // Each kept rectangle is cut out of what is still to be added. With 0,0,10,10 kept, adding
    // 5,0,15,10 stores only 10,0,15,10.
    for (const nativeRect& kept : w.updateRegion) {
      std::vector<nativeRect> rest;
      for (const nativeRect& piece : added) subtract(piece, kept, rest);
      added = std::move(rest);
    }
    w.updateRegion.insert(w.updateRegion.end(), added.begin(), added.end());
    // Set even when the area was already covered, so a window that ignored its last WM_PAINT is
    // asked again.
    w.paintDue = true;
  }
  // An erase request sticks: a later call with `erase` false does not take it back.
  if (erase && !w.updateRegion.empty()) w.eraseNeeded = true;
}

bool headlessUi::validate(windowHandle window, const nativeRect* rect) {
  windowRecord* w = find(window);
  if (!w) return false;
  note("validate " + headlessHex(window) + " " + (rect ? rectText(*rect) : std::string("all")));
  if (!rect) {
    w->updateRegion.clear();
  } else {
    std::vector<nativeRect> rest;
    for (const nativeRect& kept : w->updateRegion) subtract(kept, *rect, rest);
    w->updateRegion = std::move(rest);
  }
  // A partly validated window keeps both marks, since something is still left to paint.
  if (w->updateRegion.empty()) w->eraseNeeded = w->paintDue = false;
  return true;
}

bool headlessUi::updateRect(windowHandle window, nativeRect& rect) const {
  const windowRecord* w = find(window);
  if (!w || w->updateRegion.empty()) {
    rect = {};
    return false;
  }
  // The answer is the bounding box, which may take in valid parts: 0,0,10,10 and 20,20,30,30 give
  // 0,0,30,30.
  rect = w->updateRegion.front();
  for (const nativeRect& r : w->updateRegion)
    rect = {std::min(rect.left, r.left), std::min(rect.top, r.top), std::max(rect.right, r.right),
            std::max(rect.bottom, r.bottom)};
  return true;
}

bool headlessUi::updateWindow(windowHandle window) {
  windowRecord* w = find(window);
  if (!w) return false;
  if (!w->updateRegion.empty()) {
    // Cleared before sending, so that nextPaint does not deliver the same paint again, while an
    // invalidation made during the message still marks a new one.
    w->paintDue = false;
    send(window, wmPaint, 0, 0);
  }
  return true;
}

bool headlessUi::nextPaint(nativeMessage& message) {
  // The map is ordered by handle, so the lowest handle with a paint due goes first.
  for (auto& [handle, w] : windows_) {
    if (!w.paintDue) continue;
    w.paintDue = false;
    message = {handle, wmPaint, 0, 0};
    return true;
  }
  return false;
}

nativeRect headlessUi::beginPaint(windowHandle window, bool& erase) {
  erase = false;
  nativeRect area;
  if (!updateRect(window, area)) area = {};
  windowRecord* w = find(window);
  if (!w) return area;
  // Remembered before the reset. The state is cleared before WM_ERASEBKGND goes out, so whatever
  // the procedure invalidates meanwhile stays pending, and `w` is not used after the send because
  // the procedure may destroy the window.
  const bool eraseNeeded = w->eraseNeeded;
  w->updateRegion.clear();
  w->eraseNeeded = w->paintDue = false;
  note("beginpaint " + headlessHex(window) + " " + rectText(area) + (eraseNeeded ? " erase" : " noerase"));
  if (eraseNeeded) erase = send(window, wmEraseBkgnd, 0, 0) == 0;
  return area;
}

void headlessUi::endPaint(windowHandle window) {
  if (find(window)) note("endpaint " + headlessHex(window));
}

bool headlessUi::scrollWindow(windowHandle window, std::int32_t dx, std::int32_t dy, const nativeRect& area,
                              nativeRect& uncovered) {
  windowRecord* w = find(window);
  uncovered = {};
  if (!w) return false;
  note("scroll " + headlessHex(window) + " " + std::to_string(dx) + " " + std::to_string(dy) + " " +
       rectText(area));
  // The strips the move leaves behind; both together are bounded by the whole area.
  if (dx == 0 && dy == 0) return true;
  nativeRect strip = area;
  if (dx != 0 && dy != 0) {
    // An L-shaped region: its bounds are the whole area.
  } else if (dx > 0) {
    // Moving 0,0,100,50 right by 10 uncovers 0,0,10,50, and left by 10 uncovers 90,0,100,50. The
    // clamp keeps the strip inside the area when the move is longer than the area.
    strip.right = std::min(area.right, area.left + dx);
  } else if (dx < 0) {
    strip.left = std::max(area.left, area.right + dx);
  } else if (dy > 0) {
    strip.bottom = std::min(area.bottom, area.top + dy);
  } else {
    strip.top = std::max(area.top, area.bottom + dy);
  }
  if (isEmpty(strip)) return true;
  uncovered = strip;
  addToUpdateRegion(*w, &strip, true);
  return true;
}

bool headlessUi::showWindow(windowHandle window, int command) {
  windowRecord* w = find(window);
  if (!w) return false;
  const bool wasVisible = (w->style & wsVisible) != 0;
  note("show " + headlessHex(window) + " " + std::to_string(command));
  switch (command) {
  case swHide:
    // The minimised and maximised bits stay, so a later swShow brings the window back in the same
    // state.
    w->style &= ~wsVisible;
    break;
  case swShowNormal:
    w->style = (w->style | wsVisible) & ~(wsMinimize | wsMaximize);
    break;
  case swShowMinimized:
  case swShowMinNoActive:
    w->style = (w->style | wsVisible | wsMinimize) & ~wsMaximize;
    break;
  case swShowMaximized:
    w->style = (w->style | wsVisible | wsMaximize) & ~wsMinimize;
    break;
  case swShow:
    w->style |= wsVisible;
    break;
  default:
    break;
  }
  // Comes after the switch because the icon title depends on whether the window is now minimised.
  showIconTitle(window);
  // The earlier state of the window's own bit; hidden ancestors do not count here, unlike in
  // isVisible.
  return wasVisible;
}

bool headlessUi::enableWindow(windowHandle window, bool enable) {
  windowRecord* w = find(window);
  if (!w) return false;
  const bool wasDisabled = (w->style & wsDisabled) != 0;
  note("enable " + headlessHex(window) + " " + (enable ? "1" : "0"));
  w->style = enable ? (w->style & ~wsDisabled) : (w->style | wsDisabled);
  // Only the window itself loses the focus; a focused child of a disabled window keeps it.
  if (!enable && focus_ == window) setFocus(0);
  return wasDisabled;
}

bool headlessUi::isVisible(windowHandle window) const {
  if (window == desktopHandle) return true;
  const windowRecord* w = find(window);
  // Without this check an unknown handle would skip the loop and count as visible.
  if (!w) return false;
  for (; w; w = find(w->parent))
    if (!(w->style & wsVisible)) return false;
  return true;
}

bool headlessUi::isEnabled(windowHandle window) const {
  if (window == desktopHandle) return true;
  const windowRecord* w = find(window);
  return w && !(w->style & wsDisabled);
}

bool headlessUi::setForegroundWindow(windowHandle window) {
  if (!find(window)) return false;
  note("foreground " + headlessHex(window));
  foreground_ = window;
  return true;
}

bool headlessUi::bringToTop(windowHandle window) {
  const windowRecord* w = find(window);
  if (!w) return false;
  note("bringtotop " + headlessHex(window));
  // A plain child is only logged; a window without a parent or with the popup style becomes the
  // foreground window.
  if (w->parent == 0 || (w->style & wsPopup)) foreground_ = window;
  return true;
}

bool headlessUi::isOwnWindow(windowHandle window) const {
  const windowRecord* w = find(window);
  return w && !w->foreign;
}

void headlessUi::markForeign(windowHandle window) {
  if (windowRecord* w = find(window)) w->foreign = true;
}

nativeRect headlessUi::screenRect(windowHandle window) const {
  const windowRecord* w = find(window);
  if (!w) return {};
  // The rectangle is relative to the parent, so the parent's origin is added: 10,20,30,40 in a
  // parent at 100,50 gives 110,70,130,90. Without a parent the origin stays 0,0.
  const nativePoint origin = clientToScreen(w->parent, {0, 0});
  return {w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x,
          w->rect.bottom + origin.y};
}

nativePoint headlessUi::clientToScreen(windowHandle window, nativePoint point) const {
  // An unknown handle leaves the point unchanged.
  for (const windowRecord* w = find(window); w; w = find(w->parent)) {
    point.x += w->rect.left;
    point.y += w->rect.top;
  }
  return point;
}

} // namespace cvx::platform
