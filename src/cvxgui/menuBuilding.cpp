// Native menus from menu terms (see menuBuilding.h). Pop-ups are built before the entry that
// holds them; a failure anywhere destroys the menu being built with everything under it.
#include "menuBuilding.h"

#include "cvxgui/core/menuText.h"
#include "guiExports.h"
#include "libraryState.h"

#include <string>

namespace cvx::gui {
namespace {

namespace mf {
// Turns linked lists of menu terms into native menus, and collects accelerators from the same kind
// of list. buildNativeMenu first searches the list for an item it cannot build; then build makes
// one native menu per list and, through appendText, calls itself for sub-items. A null handle or
// false result travels back up, each level destroying the menu it made. installMenuAccelerators is
// a separate walk that builds nothing native, so menu_Set calls it only once the menu exists.
constexpr std::uint32_t grayed = 0x1, checked = 0x8, popup = 0x10, menuBarBreak = 0x20, ownerDraw = 0x100,
                        separator = 0x800;
}
constexpr std::uint32_t menubreakFunctor = 4;
// Pop-ups nested deeper than this are refused (the list then gives no menu).
constexpr std::size_t deepestMenu = 32;

struct menuBuilder {
  platform::nativeUi& ui = windowService();

  // Appends one entry; a pending column break goes onto it.
  bool append(platform::menuHandle menu, std::uint32_t flags, std::uint32_t idOrSubMenu,
              std::u16string_view text, bool& columnBreak) {
    // The first entry that takes the break clears it, so several breaks in a row start one column
    // and a break at the end of the list has no effect.
    if (columnBreak) flags |= mf::menuBarBreak;
    columnBreak = false;
    return ui.appendMenuItem(menu, flags, idOrSubMenu, text);
  }

  bool appendText(platform::menuHandle menu, const CVX_XGI::menu_txt_item& item, std::size_t depth,
                  bool& columnBreak) {
    std::u16string given;
    if (item.text) given = item.text;
    const nativeMenuText text = menuTextToNative(item.text ? &given : nullptr);
    std::uint32_t flags = text.flags;
    if (item.enabled == 0) flags |= mf::grayed;
    if (isEmptyItemList(item.subItems)) {
      // Bit 1 of the state is the check mark, read only for items without sub-items; bit 2 marks
      // the window menu's place and is handled in build.
      if (item.state & 1) flags |= mf::checked;
      return append(menu, flags, item.id, text.text, columnBreak);
    }
    const platform::menuHandle sub = build(item.subItems, true, depth + 1, nullptr);
    // An empty list never gets here, so 0 means that the nesting went too deep or a native call
    // failed.
    if (!sub) return false;
    // Once appended, the pop-up belongs to the menu and is destroyed with it; until then only this
    // method can destroy it.
    if (append(menu, flags | mf::popup, sub, text.text, columnBreak)) return true;
    ui.destroyMenu(sub);
    return false;
  }

  platform::menuHandle build(const CVX_XGI::menu_item_list_struct* list, bool popup, std::size_t depth,
                             std::uint32_t* windowMenuPosition) {
    using namespace CVX_XGI;
    // Depth starts at 0, so up to 33 levels are built, and a non-empty list at depth 33 makes the
    // whole menu fail.
    if (isEmptyItemList(list) || depth > deepestMenu) return 0;
    const platform::menuHandle menu = ui.createMenu(popup);
    if (!menu) return 0;
    std::uint32_t position = 0, marked = 0;
    bool columnBreak = false;
    for (const menu_item_list_struct* cell = list; cell && cell->tag == 1; cell = cell->next, ++position) {
      const auto* functor = static_cast<const std::uint32_t*>(cell->value);
      bool done = true;
      switch (functor ? *functor : 0) {
      case menuItemFunctor::txt: {
        const auto& item = *static_cast<const menu_txt_item*>(cell->value);
        if (item.state & 2) marked = position;
        done = appendText(menu, item, depth, columnBreak);
        break;
      }
      case menuItemFunctor::ownerdraw: {
        const auto& item = *static_cast<const menu_ownerdraw_item*>(cell->value); // no sub-items
        const std::uint32_t flags =
            mf::ownerDraw | (item.enabled == 0 ? mf::grayed : 0) | (item.checked ? mf::checked : 0);
        done = append(menu, flags, item.id, {}, columnBreak);
        break;
      }
      case menubreakFunctor:
        columnBreak = true;
        break;
      default: // a separator, or a term the library does not know
        done = append(menu, mf::separator, 0, {}, columnBreak);
        break;
      }
      if (!done) {
        ui.destroyMenu(menu);
        return 0;
      }
    }
    // Position 0 doubles as "no mark": with three text items, a mark on the third gives 2, while a
    // mark on the first alone gives 3. The value is written only on success.
    if (windowMenuPosition) *windowMenuPosition = marked != 0 ? marked : position;
    return menu;
  }
};

// Whether an `ownerdraw` item with sub-items is anywhere in the list (looked for before anything
// is built, so that the error leaves no menu behind).
bool holdsOwnerDrawWithSubItems(const CVX_XGI::menu_item_list_struct* list, std::size_t depth) {
  using namespace CVX_XGI;
  if (depth > deepestMenu) return false;
  for (const menu_item_list_struct* cell = list; cell && cell->tag == 1; cell = cell->next) {
    const auto* functor = static_cast<const std::uint32_t*>(cell->value);
    if (!functor) continue;
    if (*functor == menuItemFunctor::ownerdraw &&
        !isEmptyItemList(static_cast<const menu_ownerdraw_item*>(cell->value)->subItems))
      return true;
    if (*functor == menuItemFunctor::txt &&
        holdsOwnerDrawWithSubItems(static_cast<const menu_txt_item*>(cell->value)->subItems, depth + 1))
      return true;
  }
  return false;
}

} // namespace

const CVX_XGI::menu_item_list_struct* dynamicMenuItems(const CVX_XGI::menu_struct* menu) {
  // Kind 2 keeps the list's address as a number in the argument; for kind 1 menu_Set reads the
  // same field as a resource number, so the kind must be checked before the cast.
  if (!menu || menu->kind != 2) return nullptr;
  return reinterpret_cast<const CVX_XGI::menu_item_list_struct*>(static_cast<std::uintptr_t>(menu->argument));
}

bool isEmptyItemList(const CVX_XGI::menu_item_list_struct* list) {
  return !list || list->tag != 1;
}

platform::menuHandle buildNativeMenu(const CVX_XGI::menu_item_list_struct* list, bool popup,
                                     std::uint32_t* windowMenuPosition) {
  if (holdsOwnerDrawWithSubItems(list, 0)) raiseGuiError(6404, u"Ownerdraw item is not supported here");
  return menuBuilder{}.build(list, popup, 0, windowMenuPosition);
}

void installMenuAccelerators(const CVX_XGI::menu_item_list_struct* list) {
  using namespace CVX_XGI;
  std::vector<accelerator_struct> found;
  // Menus nest no deeper than the menus built from them.
  const auto walk = [&](auto&& self, const menu_item_list_struct* cells, std::size_t depth) -> void {
    if (depth > 32) return;
    for (const menu_item_list_struct* cell = cells; cell && cell->tag == 1; cell = cell->next) {
      const auto* functor = static_cast<const std::uint32_t*>(cell->value);
      if (!functor) continue;
      if (*functor == menuItemFunctor::txt) {
        const auto* item = static_cast<const menu_txt_item*>(cell->value);
        // Only an accelerator record whose first word is 2 counts as a key; one that starts with
        // 1, as a list read back from a native menu has, is passed over.
        if (item->accelerator && item->accelerator[0] == 2)
          found.push_back({static_cast<std::int32_t>(item->accelerator[1]), item->accelerator[2], item->id});
        self(self, item->subItems, depth + 1);
      } else if (*functor == menuItemFunctor::ownerdraw) {
        self(self, static_cast<const menu_ownerdraw_item*>(cell->value)->subItems, depth + 1);
      }
    }
  };
  walk(walk, list, 0);
  // With nothing found the current table stays as it is; the linking below also needs at least one
  // entry.
  if (found.empty()) return;
  // The new entries, then the current table, as one list.
  std::vector<_accel_list> cells(found.size() + 1);
  // Both vectors have their final size by now, so the addresses stored in the cells stay valid.
  for (std::size_t i = 0; i < found.size(); ++i) cells[i] = {1, &found[i], &cells[i + 1]};
  cells.back() = {2, nullptr, nullptr};
  const _accel_list* current = getAccelerators();
  // With two new entries, cells[1] then leads into the current table and the terminator in
  // cells[2] is bypassed.
  if (current && current->tag == 1) cells[found.size() - 1].next = current;
  setAccelerators(cells.data());
}

} // namespace cvx::gui
