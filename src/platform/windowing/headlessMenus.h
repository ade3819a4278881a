// Menus and cursors of the headless window service. Menus are item trees built from standard
// menu templates, as the native create-from-template call builds them; cursors keep the planes
// they were made from, so tests can read back what a caller drew.
#pragma once

#include "nativeUi.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace cvx::platform {

// Native menu flags that the model keeps in an item's state.
namespace menuFlag {
constexpr std::uint32_t grayed = 0x1, disabled = 0x2, checked = 0x8, popup = 0x10, menuBarBreak = 0x20,
                        menuBreak = 0x40, end = 0x80, ownerDraw = 0x100, byPosition = 0x400,
                        separator = 0x800, help = 0x4000;
}

class headlessMenus {
public:
  // A standard template (version 0): after its header, each item's flags, its id (not for
  // pop-ups) and its text; a pop-up's items follow it, and MF_END closes a level. An item with id
  // 0, no text and no flags is a separator. Refused (0): the extended form, a template cut short,
  // an empty level or nesting deeper than `deepestLevel`.
  menuHandle loadFromTemplate(std::span<const std::uint8_t> menuTemplate);
  bool destroy(menuHandle menu);
  std::int32_t itemCount(menuHandle menu) const;
  std::int32_t state(menuHandle menu, std::uint32_t position) const;
  menuHandle subMenu(menuHandle menu, std::uint32_t position) const;
  std::int32_t itemId(menuHandle menu, std::uint32_t position) const;
  std::int32_t itemText(menuHandle menu, std::uint32_t position, std::u16string& text,
                        std::uint32_t capacity) const;
  // Menus built item by item, as the native calls build them (see nativeUi). Items addressed by
  // command search the menu and its pop-ups; MF_BYPOSITION addresses the menu's own position.
  menuHandle create();
  bool insert(menuHandle menu, std::uint32_t position, std::uint32_t flags, std::uint32_t idOrSubMenu,
              std::u16string_view text);
  bool remove(menuHandle menu, std::uint32_t position);
  bool modify(menuHandle menu, std::uint32_t item, std::uint32_t flags, std::uint32_t idOrSubMenu,
              std::u16string_view text);
  // The previous MF_CHECKED (check) or MF_GRAYED | MF_DISABLED (enable) state; -1 for no such item.
  std::int32_t check(menuHandle menu, std::uint32_t item, std::uint32_t flags);
  std::int32_t enable(menuHandle menu, std::uint32_t item, std::uint32_t flags);
  bool setSubMenu(menuHandle menu, std::uint32_t position, menuHandle subMenu);
  // Whether an enabled command item with the id is in the menu or its pop-ups.
  bool offersCommand(menuHandle menu, std::uint32_t id) const;
  // Menus alive (pop-ups included), for tests that check nothing was left behind.
  std::size_t liveMenus() const { return menus_.size(); }

  static constexpr std::size_t deepestLevel = 32;

private:
  struct item {
    std::uint32_t flags = 0; // native state flags without MF_END and MF_POPUP
    std::uint32_t id = 0;
    std::u16string text;
    menuHandle popup = 0;
  };
  const item* find(menuHandle menu, std::uint32_t position) const;
  item* findItem(menuHandle menu, std::uint32_t item, std::uint32_t flags, std::size_t depth = 0);
  static item makeItem(std::uint32_t flags, std::uint32_t idOrSubMenu, std::u16string_view text);
  bool readLevel(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t depth, menuHandle menu);

  std::map<menuHandle, std::vector<item>> menus_;
  menuHandle nextHandle_ = 0x20000;
};

struct headlessCursor {
  std::uint32_t instance = 0;
  std::int32_t hotSpotX = 0, hotSpotY = 0, width = 0, height = 0;
  std::vector<std::uint8_t> andPlane, xorPlane;
};

class headlessCursors {
public:
  cursorHandle create(const headlessCursor& cursor);
  // Shows a cursor (an unknown handle shows none) and gives the one shown before.
  cursorHandle show(cursorHandle cursor);
  // Destroying the cursor being shown leaves none shown.
  bool destroy(cursorHandle cursor);
  cursorHandle shown() const { return shown_; }
  const headlessCursor* find(cursorHandle cursor) const;

private:
  std::map<cursorHandle, headlessCursor> cursors_;
  cursorHandle shown_ = 0;
  cursorHandle nextHandle_ = 0x30000;
};

} // namespace cvx::platform
