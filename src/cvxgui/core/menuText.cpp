// Menu item texts, the window-menu position and the search by text.
#include "menuText.h"

#include "platform/textCase.h"

namespace cvx::gui {

// Item texts are converted between the program's form and the native menu's, where a leading '|'
// travels as a flag bit instead of a character. The search walks a tree of items recursively and
// shares one path vector between all levels: it grows on the way down and shrinks after a miss, so
// a hit leaves exactly the positions leading to it. Item texts are stripped before they are
// compared, while the searched text is taken as given.
nativeMenuText menuTextToNative(const std::u16string* text) {
  if (!text) return {u" ", 0};
  nativeMenuText result{text->substr(0, menuTextLimit), 0};
  if (!result.text.empty() && result.text.front() == u'|') {
    result.text.erase(0, 1);
    result.flags = mfMenuBarBreak;
  }
  return result;
}

std::u16string menuTextFromNative(std::u16string_view text, std::uint32_t state) {
  std::u16string result(text.substr(0, menuTextLimit));
  // The blank is cleared before the bar is put in front, so a blank item that starts a column
  // comes back as "|".
  if (result == u" ") result.clear();
  if (state & (mfMenuBarBreak | mfMenuBreak)) result.insert(result.begin(), u'|');
  return result;
}

std::uint32_t windowMenuPosition(std::span<const bool> markedItems) {
  std::uint32_t position = 0;
  for (std::size_t i = 0; i < markedItems.size(); ++i)
    if (markedItems[i]) position = static_cast<std::uint32_t>(i);
  // Position 0 doubles as "none marked": marks on items 1 and 2 of four give 2, a mark on item 0
  // alone gives 4.
  return position != 0 ? position : static_cast<std::uint32_t>(markedItems.size());
}

std::u16string menuSearchText(std::u16string_view text) {
  std::u16string result;
  for (std::size_t i = 0; i < text.size() && result.size() < menuSearchTextLimit; ++i) {
    const char16_t c = text[i];
    if (c == u'&' || c == u'|') continue;
    // "Open\aCtrl+O" becomes "OpenCtrl+O"; a backslash at the very end is kept.
    if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'a') {
      ++i;
      continue;
    }
    result.push_back(c);
  }
  return result;
}

namespace {

bool searchLevel(std::span<const menuSearchItem> level, std::u16string_view searched,
                 std::vector<std::uint32_t>& path) {
  if (path.size() >= menuPathLimit) return false;
  for (const menuSearchItem& item : level) {
    if (!item.isText) continue;
    path.push_back(item.nativePosition);
    // The item's own text is tried before its sub-menu, and a hit returns at once so that the path
    // stays intact.
    if (platform::equalIgnoringCase(menuSearchText(item.text), searched) ||
        searchLevel(item.subMenu, searched, path))
      return true;
    path.pop_back();
  }
  return false;
}

} // namespace

std::optional<std::vector<std::uint32_t>> findMenuItemPath(std::span<const menuSearchItem> menu,
                                                           std::u16string_view searched) {
  std::vector<std::uint32_t> path;
  if (searchLevel(menu, searched, path)) return path;
  return std::nullopt;
}

} // namespace cvx::gui
