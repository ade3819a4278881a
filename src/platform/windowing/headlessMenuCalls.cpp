// The menu calls of the headless model that concern windows: building menus item by item, the
// menu bar a window shows, and pop-up menus, which answer the command the system's script chose.
#include "headlessUi.h"

namespace cvx::platform {

// Connects the menu store, menus_, with windows: it guards and logs the calls, remembers which
// menu each window shows and keeps a system menu per window. Changes to items end in menus_, whose
// item count of -1 serves here as the test for an unknown menu. A pop-up is not displayed but
// recorded, and its answer is read from the system's script.
std::string headlessHex(std::uint32_t v);

menuHandle headlessUi::createMenu(bool popup) {
  const menuHandle menu = menus_.create();
  note(std::string(popup ? "createpopupmenu " : "createmenu ") + headlessHex(menu));
  return menu;
}

// menuItemsAllowed is a budget of successful insertions, with SIZE_MAX meaning no limit. Set to 2,
// it lets two items in and refuses the third; an insertion the menu store rejects costs nothing.
bool headlessUi::insertMenuItem(menuHandle menu, std::uint32_t position, std::uint32_t flags,
                                std::uint32_t idOrSubMenu, std::u16string_view text) {
  if (menuItemsAllowed == 0 || !menus_.insert(menu, position, flags, idOrSubMenu, text)) return false;
  if (menuItemsAllowed != SIZE_MAX) --menuItemsAllowed;
  return true;
}

bool headlessUi::appendMenuItem(menuHandle menu, std::uint32_t flags, std::uint32_t idOrSubMenu,
                                std::u16string_view text) {
  const std::int32_t count = menus_.itemCount(menu);
  return count >= 0 && insertMenuItem(menu, static_cast<std::uint32_t>(count), flags, idOrSubMenu, text);
}

// Built at the first request and then kept, so later calls return the same handle with any changes
// made to it. It fills the menu through menus_ directly and so does not use up menuItemsAllowed.
menuHandle headlessUi::systemMenu(windowHandle window) {
  if (!find(window)) return 0;
  if (const auto it = systemMenus_.find(window); it != systemMenus_.end()) return it->second;
  constexpr std::uint32_t separator = 0x800;
  const menuHandle menu = menus_.create();
  const struct {
    std::uint32_t command;
    const char16_t* text;
  } items[] = {{0xF120, u"&Restore"},  {0xF010, u"&Move"}, {0xF000, u"&Size"}, {0xF020, u"Mi&nimize"},
               {0xF030, u"Ma&ximize"}, {0, nullptr},       {0xF060, u"&Close"}};
  // The entry without text becomes the separator.
  for (const auto& item : items)
    menus_.insert(menu, static_cast<std::uint32_t>(menus_.itemCount(menu)), item.text ? 0 : separator,
                  item.command, item.text ? item.text : u"");
  systemMenus_[window] = menu;
  note("systemmenu " + headlessHex(window) + " " + headlessHex(menu));
  return menu;
}

bool headlessUi::setWindowMenu(windowHandle window, menuHandle menu) {
  // Zero is a valid menu here and takes the bar away, while any other handle must exist.
  if (!find(window) || (menu != 0 && menus_.itemCount(menu) < 0)) return false;
  note("setmenu " + headlessHex(window) + " " + headlessHex(menu));
  if (menu)
    windowMenus_[window] = menu;
  else
    windowMenus_.erase(window);
  return true;
}

bool headlessUi::drawMenuBar(windowHandle window) {
  if (!find(window)) return false;
  note("drawmenubar " + headlessHex(window));
  return true;
}

menuHandle headlessUi::windowMenu(windowHandle window) const {
  const auto found = windowMenus_.find(window);
  // The window itself is checked too, so an entry left for a window that is gone answers 0.
  return found == windowMenus_.end() || !find(window) ? 0 : found->second;
}

std::int32_t headlessUi::trackPopupMenu(menuHandle menu, std::uint32_t flags, nativePoint at,
                                        windowHandle owner) {
  const std::int32_t count = menus_.itemCount(menu);
  if (count < 0 || !find(owner)) return 0;
  note("trackpopup " + headlessHex(menu) + " " + headlessHex(flags) + " " + std::to_string(at.x) + "," +
       std::to_string(at.y) + " " + headlessHex(owner));
  shownPopup shown{flags, at, owner, {}};
  // The items are copied as they are now, so the record stays true if the menu is changed or
  // destroyed afterwards.
  for (std::uint32_t position = 0; position < static_cast<std::uint32_t>(count); ++position) {
    shownPopup::entry item{
        static_cast<std::uint32_t>(menus_.state(menu, position)), menus_.itemId(menu, position), {}};
    menus_.itemText(menu, position, item.text, 260);
    shown.items.push_back(std::move(item));
  }
  popupsShown_.push_back(std::move(shown));
  constexpr std::uint32_t returnCommand = 0x100;
  const std::int32_t chosen = system_.popupMenuAnswer;
  // A scripted choice counts only if the menu offers it enabled; otherwise the answer is 0, as for
  // a dismissed menu.
  if (chosen <= 0 || !menus_.offersCommand(menu, static_cast<std::uint32_t>(chosen))) return 0;
  // Without TPM_RETURNCMD the choice goes to the owner as WM_COMMAND.
  if (!(flags & returnCommand)) post(owner, 0x111, static_cast<std::uint32_t>(chosen) & 0xFFFF, 0);
  // With the return flag the answer is the command id, without it 1 for success.
  return (flags & returnCommand) ? chosen : 1;
}

} // namespace cvx::platform
