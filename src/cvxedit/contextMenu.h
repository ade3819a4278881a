// The editor's pop-up menu on a right-button release: its items with what enables them, as the
// GUI library's dynamic menu (kind 2 with an item list on the heap). The chosen item comes back
// as e_Menu with its id (menuCommands.cpp).
#pragma once

#include "cvxedit/editorContext.h"
#include "cvxgui/guiRecords.h"

#include <string>
#include <vector>

namespace cvx::edit {

struct ContextMenuItem {
  int id = 0; // 0: a separator
  std::u16string text;
  bool enabled = true;
  bool operator==(const ContextMenuItem&) const = default;
};

// The items in order, for the editor's state and whether the clipboard holds text.
std::vector<ContextMenuItem> menu_Items(Editor& editor, bool clipboardHasText);
// The items as a heap menu-item list (text items without accelerator or sub-items; separators).
CVX_XGI::menu_item_list_struct* menu_ItemList(const std::vector<ContextMenuItem>& items);
// Builds the menu and shows it at the point.
void menu_ContextMenu(CVX_EDIT::WIN_CONTEXT& context, CVX_XGI::pnt_struct point);

} // namespace cvx::edit
