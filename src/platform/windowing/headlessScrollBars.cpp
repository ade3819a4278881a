// Scroll bars, edit selections and the help engine of the headless model. Bars outside 0-2 are
// refused as the system refuses them; a position is clamped to the range.
#include "headlessUi.h"
#include "platform/textEncoding.h"

#include <algorithm>

namespace cvx::platform {

// Keeps three scroll records per window and changes them on request. A call finds the window's
// record first, so an unknown window or bar changes nothing and gets a neutral answer. Changes of
// range and position and help requests go to the log through note. The edit selection is only read
// here: controlProcedure stores it when the control is sent a set-selection message.
std::string headlessHex(std::uint32_t v);

namespace {
constexpr std::uint32_t emGetSel = 0xB0, cbGetEditSel = 0x140;
}

bool headlessUi::setScrollRange(windowHandle window, int bar, std::int32_t minimum, std::int32_t maximum) {
  windowRecord* w = find(window);
  if (!w || bar < 0 || bar > 2) return false;
  scrollState& s = w->bars[bar];
  s.minimum = minimum, s.maximum = maximum;
  // A smaller range pulls the old position in with it: position 80 under a new range 0 to 50
  // becomes 50. The bounds are ordered first, as std::clamp needs its low bound no greater than
  // its high one.
  s.position = std::clamp(s.position, std::min(minimum, maximum), std::max(minimum, maximum));
  note("scrollrange " + headlessHex(window) + " " + std::to_string(bar) + " " + std::to_string(minimum) +
       " " + std::to_string(maximum));
  return true;
}

std::int32_t headlessUi::setScrollPosition(windowHandle window, int bar, std::int32_t position) {
  windowRecord* w = find(window);
  if (!w || bar < 0 || bar > 2) return 0;
  scrollState& s = w->bars[bar];
  // Taken before the change, since the caller gets the previous position. A refused call returns
  // 0, which can also be a real position.
  const std::int32_t old = s.position;
  s.position = std::clamp(position, std::min(s.minimum, s.maximum), std::max(s.minimum, s.maximum));
  note("scrollpos " + headlessHex(window) + " " + std::to_string(bar) + " " + std::to_string(s.position));
  return old;
}

bool headlessUi::setScrollPage(windowHandle window, int bar, std::uint32_t page) {
  windowRecord* w = find(window);
  if (!w || bar < 0 || bar > 2) return false;
  w->bars[bar].page = page;
  return true;
}

nativeUi::scrollState headlessUi::scrollBar(windowHandle window, int bar) const {
  const windowRecord* w = find(window);
  if (!w || bar < 0 || bar > 2) return {};
  return w->bars[bar];
}

bool headlessUi::textSelection(windowHandle control, std::uint32_t message, std::int32_t& first,
                               std::int32_t& last) {
  const windowRecord* w = find(control);
  if (!w || (message != emGetSel && message != cbGetEditSel)) return false;
  first = w->selectionFirst, last = w->selectionLast;
  return true;
}

bool headlessUi::showHelp(windowHandle window, std::u16string_view file, std::uint32_t command,
                          std::uint32_t data, std::u16string_view keyword) {
  note("help " + headlessHex(window) + " \"" + utf16ToUtf8(file) + "\" " + headlessHex(command) + " " +
       std::to_string(data) + " \"" + utf16ToUtf8(keyword) + "\"");
  return true;
}

} // namespace cvx::platform
