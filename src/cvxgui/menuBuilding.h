// Native menus made from the program's menu terms: a menu bar or a pop-up menu from an item list,
// with its pop-ups, and the position the window menu takes in a menu bar.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::gui {

// The item list of a `dynmenu` term; null for any other kind (and for no term).
const CVX_XGI::menu_item_list_struct* dynamicMenuItems(const CVX_XGI::menu_struct* menu);
bool isEmptyItemList(const CVX_XGI::menu_item_list_struct* list);

// Builds a menu bar (popup false) or a pop-up menu from an item list. `txt` items with sub-items
// become pop-ups, `separator` separators, `ownerdraw` owner-drawn items, and `menubreak` starts a
// new column at the next item. The window-menu position, when asked for, is that of the last
// item marked for it (state value 2), or the number of items when none or only the first is.
// Null for an empty list, or when a native call fails: nothing built is then left behind. An
// `ownerdraw` item with sub-items raises 6404.
platform::menuHandle buildNativeMenu(const CVX_XGI::menu_item_list_struct* list, bool popup,
                                     std::uint32_t* windowMenuPosition = nullptr);

// Registers the `key` accelerators of the items (depth first, an item before its sub-menu, the
// sub-menus of owner-drawn items too) in front of the library's current table; every call adds.
void installMenuAccelerators(const CVX_XGI::menu_item_list_struct* list);

} // namespace cvx::gui
