// The list boxes and combo boxes of the headless model: their items, selection and tab stops, and
// the messages that read and change them. Answers follow the native ones: LB_ERR (-1) for an index
// out of range or no current item; LBS_MULTIPLESEL or LBS_EXTENDEDSEL make a list box keep a
// selection per item. Resetting a combo box clears its edit field too.
#include "headlessUi.h"
#include "platform/textCase.h"
#include "platform/textEncoding.h"

namespace cvx::platform {

// Keeps a list or combo box as a window record holding an item vector, a parallel selection vector
// and a current index. Messages with plain numbers go through listControlProcedure, those with a
// string through sendText and those with an integer array through sendValues. The last two find
// the record by handle, answer 0 for an unknown one and log the call before acting. Insertions and
// deletions change both vectors together and shift the current index, so an index keeps meaning
// the same item in all three.
std::string headlessHex(std::uint32_t v);
std::string headlessMessageName(std::uint32_t message);

namespace {

constexpr std::int32_t listError = -1;
constexpr std::uint32_t multipleSelection = 0x8, extendedSelection = 0x800;

namespace lb {
constexpr std::uint32_t addString = 0x180, insertString = 0x181, deleteString = 0x182, resetContent = 0x184,
                        setSel = 0x185, setCurSel = 0x186, getSel = 0x187, getCurSel = 0x188, getText = 0x189,
                        getTextLen = 0x18A, getCount = 0x18B, getSelCount = 0x190, getSelItems = 0x191,
                        setTabStops = 0x192;
}
namespace cb {
constexpr std::uint32_t addString = 0x143, deleteString = 0x144, getCount = 0x146, getCurSel = 0x147,
                        getLbText = 0x148, getLbTextLen = 0x149, insertString = 0x14A, resetContent = 0x14B,
                        setCurSel = 0x14E;
}

// The index is unsigned, so a caller's -1 arrives as 0xFFFFFFFF and fails the same test as an
// index past the end.
bool inRange(const std::vector<std::u16string>& items, std::uint32_t index) {
  return index < items.size();
}

} // namespace

std::int32_t headlessUi::listControlProcedure(windowRecord& w, std::uint32_t message, std::uint32_t wParam,
                                              std::uint32_t lParam) {
  // The class is checked as well as the style bits, so a combo box with the same bits set still
  // counts as single-selection.
  const bool multiple =
      equalIgnoringCase(w.className, u"LISTBOX") && (w.style & (multipleSelection | extendedSelection));
  // Taken before any change, which is why a deletion answers count - 1.
  const auto count = static_cast<std::int32_t>(w.items.size());
  switch (message) {
  case lb::getCount:
  case cb::getCount:
    return count;
  case lb::getTextLen:
  case cb::getLbTextLen:
    return inRange(w.items, wParam) ? static_cast<std::int32_t>(w.items[wParam].size()) : listError;
  case lb::deleteString:
  case cb::deleteString:
    if (!inRange(w.items, wParam)) return listError;
    w.items.erase(w.items.begin() + wParam);
    w.selected.erase(w.selected.begin() + wParam);
    // Deleting the current item leaves none current; deleting an earlier one moves the index down
    // with its item. With item 4 current, deleting item 2 makes it 3.
    if (w.current == static_cast<std::int32_t>(wParam)) w.current = -1;
    if (w.current > static_cast<std::int32_t>(wParam)) --w.current;
    return count - 1;
  case lb::resetContent:
  case cb::resetContent:
    w.items.clear(), w.selected.clear(), w.current = -1;
    if (message == cb::resetContent) w.text.clear();
    return 0;
  case lb::getCurSel:
  case cb::getCurSel:
    return multiple ? listError : w.current;
  case lb::setCurSel:
  case cb::setCurSel:
    if (multiple) return listError;
    // An index out of range, 0xFFFFFFFF included, clears the selection, and for a combo box the
    // next step then empties the edit text too.
    w.current = inRange(w.items, wParam) ? static_cast<std::int32_t>(wParam) : -1;
    if (message == cb::setCurSel) w.text = w.current >= 0 ? w.items[w.current] : u"";
    return w.current == -1 && wParam != 0xFFFFFFFFu ? listError : w.current;
  case lb::setSel: {
    if (!multiple) return listError;
    // The item index is the low word of lParam, and wParam says whether to select or deselect. The
    // value 0xFFFF addresses all items at once.
    const std::uint32_t index = lParam & 0xFFFF;
    if ((lParam & 0xFFFF) == 0xFFFF) {
      w.selected.assign(w.items.size(), wParam != 0);
      return 0;
    }
    if (!inRange(w.items, index)) return listError;
    w.selected[index] = wParam != 0;
    return 0;
  }
  case lb::getSel:
    if (!inRange(w.items, wParam)) return listError;
    return multiple ? (w.selected[wParam] ? 1 : 0) : (w.current == static_cast<std::int32_t>(wParam) ? 1 : 0);
  case lb::getSelCount: {
    if (!multiple) return listError;
    std::int32_t n = 0;
    for (bool s : w.selected) n += s ? 1 : 0;
    return n;
  }
  default:
    return 0; // redraw, column width, top index: nothing to keep
  }
}

// The text parameter goes both ways: the add and insert messages read it, the get-text messages
// overwrite it.
std::int32_t headlessUi::sendText(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                  std::u16string& text) {
  windowRecord* w = find(window);
  if (!w) return 0;
  // For the get-text messages the string is only an output, so the log shows it empty rather than
  // whatever the caller left in it.
  note("send " + headlessHex(window) + " " + headlessMessageName(message) + " " + headlessHex(wParam) +
       " \"" + utf16ToUtf8(message == lb::getText || message == cb::getLbText ? u"" : text) + "\"");
  switch (message) {
  case lb::addString:
  case cb::addString:
    w->items.push_back(text);
    w->selected.push_back(false);
    return static_cast<std::int32_t>(w->items.size() - 1);
  case lb::insertString:
  case cb::insertString: {
    // An index of 0xFFFFFFFF appends. An index equal to the count is accepted too, and anything
    // larger is refused.
    const std::size_t at = wParam == 0xFFFFFFFFu ? w->items.size() : wParam;
    if (at > w->items.size()) return listError;
    w->items.insert(w->items.begin() + static_cast<std::ptrdiff_t>(at), text);
    w->selected.insert(w->selected.begin() + static_cast<std::ptrdiff_t>(at), false);
    // An item at or after the insertion point moves up one: with item 2 current, inserting at 1
    // makes it 3. With no current item the value -1 is below any position and stays.
    if (w->current >= static_cast<std::int32_t>(at)) ++w->current;
    return static_cast<std::int32_t>(at);
  }
  case lb::getText:
  case cb::getLbText:
    if (wParam >= w->items.size()) return listError;
    text = w->items[wParam];
    return static_cast<std::int32_t>(text.size());
  default:
    return 0;
  }
}

std::int32_t headlessUi::sendValues(windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                    std::vector<std::int32_t>& values) {
  windowRecord* w = find(window);
  if (!w) return 0;
  std::string shown;
  for (std::int32_t v : values) shown += (shown.empty() ? "" : ",") + std::to_string(v);
  note("send " + headlessHex(window) + " " + headlessMessageName(message) + " " + headlessHex(wParam) + " [" +
       (message == lb::setTabStops ? shown : "") + "]");
  if (message == lb::setTabStops) {
    // wParam is the caller's count, capped by the values really passed: a count of 5 with 3 values
    // keeps 3.
    w->tabStops.assign(values.begin(), values.begin() + std::min<std::size_t>(wParam, values.size()));
    return 1;
  }
  if (message == lb::getSelItems) {
    if (!(w->style & (multipleSelection | extendedSelection))) return listError;
    std::vector<std::int32_t> chosen;
    // wParam is the most indexes the caller accepts. With items 1, 3 and 4 selected and a limit of
    // 2, the answer is 1 and 3.
    for (std::size_t i = 0; i < w->selected.size() && chosen.size() < wParam; ++i)
      if (w->selected[i]) chosen.push_back(static_cast<std::int32_t>(i));
    values = chosen;
    return static_cast<std::int32_t>(chosen.size());
  }
  return 0;
}

} // namespace cvx::platform
