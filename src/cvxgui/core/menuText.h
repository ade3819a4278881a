// The text conventions of menu items: a leading '|' starts a new column (MF_MENUBARBREAK), texts
// hold at most 249 units both ways, and a blank stands for no text. Also the window-menu position
// of a menu bar, and the search for an item by its shown text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t menuTextLimit = 249;
inline constexpr std::uint32_t mfMenuBarBreak = 0x20, mfMenuBreak = 0x40;

struct nativeMenuText {
  std::u16string text;     // empty: append without text
  std::uint32_t flags = 0; // MF_MENUBARBREAK for a leading '|'
};
// An item text as the native menu takes it; a missing text becomes " ".
nativeMenuText menuTextToNative(const std::u16string* text);
// A native item's text as a list shows it.
std::u16string menuTextFromNative(std::u16string_view text, std::uint32_t state);

// The position of the window menu in a menu bar: before the last top-level item marked for it;
// at the end (the item count) when none, or only the first item, is marked.
std::uint32_t windowMenuPosition(std::span<const bool> markedItems);

// A menu as the search sees it: each element's kind and text, its sub-menu, and the position it
// has in the native menu (elements the native menu lacks are simply absent from the list).
struct menuSearchItem {
  bool isText = false; // a `txt` item; only those are compared
  std::u16string text;
  std::uint32_t nativePosition = 0;
  std::vector<menuSearchItem> subMenu;
};
inline constexpr std::size_t menuPathLimit = 10;
inline constexpr std::size_t menuSearchTextLimit = 259;

// The text compared with a searched text: without '&' and '|', without each backslash followed
// by 'a' (with that letter), and cut to 259 units.
std::u16string menuSearchText(std::u16string_view text);
// The native positions from the menu bar down to the first item (depth first, in list order) whose
// search text equals `searched` ignoring case; nothing when none is found within ten levels.
std::optional<std::vector<std::uint32_t>> findMenuItemPath(std::span<const menuSearchItem> menu,
                                                           std::u16string_view searched);

} // namespace cvx::gui
