// The caret, system cursors and mouse position of the headless model.
#include "headlessUi.h"

namespace cvx::platform {

// Keeps the caret, the cursor counter and window offsets as plain state, and logs changes through
// note(). A nonzero caret_.owner is what marks a live caret: createCaret() sets it, destroyCaret()
// clears it, and the other caret calls return false without it.
std::string headlessHex(std::uint32_t v);

cursorHandle headlessUi::systemCursor(std::uint32_t id) {
  // An id in the range serves as its own handle; 0 reports an unknown cursor.
  return id >= 32512 && id <= 32651 ? id : 0;
}

std::int32_t headlessUi::showCursor(bool show) {
  cursorCounter_ += show ? 1 : -1;
  note("showcursor " + std::to_string(cursorCounter_));
  return cursorCounter_;
}

nativePoint headlessUi::screenToClient(windowHandle window, nativePoint point) const {
  // Sums the offsets of the window and its ancestors; an unknown window leaves the point
  // unchanged.
  for (const windowRecord* w = find(window); w; w = find(w->parent)) {
    point.x -= w->rect.left;
    point.y -= w->rect.top;
  }
  return point;
}

bool headlessUi::createCaret(windowHandle window, std::int32_t width, std::int32_t height) {
  if (!find(window)) return false;
  // Replaces a caret that already exists and puts the position back to 0,0.
  caret_ = {window, width, height, 0, 0};
  note("caret " + headlessHex(window) + " " + std::to_string(width) + " " + std::to_string(height));
  return true;
}

bool headlessUi::setCaretPosition(std::int32_t x, std::int32_t y) {
  if (!caret_.owner) return false;
  caret_.x = x, caret_.y = y;
  note("caretpos " + std::to_string(x) + " " + std::to_string(y));
  return true;
}

bool headlessUi::showCaret(windowHandle window) {
  // Window 0 stands for whichever window owns the caret.
  if (!caret_.owner || (window != 0 && window != caret_.owner)) return false;
  note("showcaret " + headlessHex(caret_.owner));
  return true;
}

bool headlessUi::destroyCaret() {
  if (!caret_.owner) return false;
  caret_ = {};
  note("destroycaret");
  return true;
}

bool headlessUi::caretPosition(nativePoint& at) const {
  if (!caret_.owner) return false;
  at = {caret_.x, caret_.y};
  return true;
}

} // namespace cvx::platform
