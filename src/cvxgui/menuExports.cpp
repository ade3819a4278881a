// A window's menu bar: checking, enabling and renaming its items by command id or by their shown
// text, reading it as a menu term, replacing it (with the accelerators of its items), redrawing it,
// replacing one sub-menu, and the native handle in the window's record. Items found by text are
// addressed by their native positions, so items without text never shift them.
#include "cvxgui/core/menuText.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "mdiWindowMenu.h"
#include "menuBuilding.h"
#include "menuResources.h"
#include "programResources.h"
#include "runtimeCore/languageBoolean.h"
#include "windowRecords.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cvx::gui {
namespace {

namespace mf {
constexpr std::uint32_t grayed = 0x1, disabled = 0x2, checked = 0x8, popup = 0x10, menuBarBreak = 0x20,
                        menuBreak = 0x40, ownerDraw = 0x100, byPosition = 0x400, separator = 0x800;
}

platform::windowHandle handleOf(long window) {
  return static_cast<platform::windowHandle>(window);
}

std::u16string operationText(const char16_t* operation, const char16_t* what) {
  return std::u16string(operation) + u": " + what;
}

// The record of a window whose menu an operation uses: with validation, a window that cannot
// have a menu bar raises 6001, one marked as having no menu of its own 6402.
CVX_XGI::_win_data* menuWindowRecord(long window, const char16_t* operation) {
  if (state().validation) {
    const long type = CVX_XGI::win_GetType(window);
    if (type != wintype::topLevel && type != wintype::task && type != wintype::modalDialog &&
        type != wintype::modelessDialog)
      raiseGuiError(6001, operationText(operation, u"Unsupported window type").c_str());
  }
  CVX_XGI::_win_data* record = recordOf(handleOf(window));
  if (record && record->noOwnMenu && state().validation)
    raiseGuiError(6402, operationText(operation, u"Window has no menu").c_str());
  return record;
}

// The window's menu bar; 6402 when it has none.
platform::menuHandle requiredMenu(long window, const char16_t* operation) {
  const CVX_XGI::_win_data* record = menuWindowRecord(window, operation);
  if (!record || !record->menu) raiseGuiError(6402, operationText(operation, u"Window has no menu").c_str());
  return record->menu;
}

// The menu as the search by text sees it: every native item at its own position.
std::vector<menuSearchItem> searchItems(platform::menuHandle menu, std::size_t depth) {
  platform::nativeUi& ui = windowService();
  std::vector<menuSearchItem> items;
  const std::int32_t count = ui.menuItemCount(menu);
  if (depth >= menuPathLimit) return items;
  for (std::int32_t position = 0; position < count; ++position) {
    const auto at = static_cast<std::uint32_t>(position);
    const std::int32_t state = ui.menuState(menu, at);
    if (state == -1) break;
    const platform::menuHandle sub = ui.subMenu(menu, at);
    menuSearchItem item;
    item.nativePosition = at;
    item.isText = sub != 0 || !(state & (mf::separator | mf::ownerDraw));
    if (item.isText) ui.menuItemText(menu, at, item.text, 250);
    if (sub) item.subMenu = searchItems(sub, depth + 1);
    items.push_back(std::move(item));
  }
  return items;
}

struct foundItem {
  platform::menuHandle holder = 0;
  std::uint32_t position = 0;
};

// The menu that holds the item with the shown text, and its position there; 6403 when none has it.
foundItem findByText(platform::menuHandle menu, const char16_t* text, const char16_t* operation) {
  const auto path = findMenuItemPath(searchItems(menu, 0), text ? std::u16string_view(text) : u"");
  if (!path || path->empty())
    raiseGuiError(6403, operationText(operation, u"menu item is not found").c_str());
  foundItem found{menu, path->front()};
  for (std::size_t level = 1; level < path->size(); ++level) {
    found.holder = windowService().subMenu(found.holder, found.position);
    found.position = (*path)[level];
  }
  return found;
}

CVX_XGI::menu_struct* heapMenuTerm(const CVX_XGI::menu_item_list_struct* list) {
  auto* term = reinterpret_cast<CVX_XGI::menu_struct*>(
      kernel::AllocHeapWithContext(sizeof(CVX_XGI::menu_struct), guiProfileContext, 0));
  *term = {2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list))};
  return term;
}

// The window a menu bar is attached to: a top-level window whose parent is the task window shows
// its menu in the task window.
platform::windowHandle menuBarWindow(long window) {
  const long type = CVX_XGI::win_GetType(window);
  if (type == wintype::task || type == wintype::modalDialog || type == wintype::modelessDialog)
    return handleOf(window);
  const platform::windowHandle parent = windowService().parent(handleOf(window));
  return parent != 0 && parent == state().taskWindow ? parent : handleOf(window);
}

// A multiple-document program's menu change: the window menu moves from the old menu into the new
// one, the MDI client shows the new menu (and the active document's own, when another document
// is active), and the old menu goes.
void replaceMdiMenu(CVX_XGI::_win_data& record, platform::menuHandle built, std::uint32_t windowMenuPosition,
                    platform::windowHandle client) {
  platform::nativeUi& ui = windowService();
  const platform::menuHandle old = record.menu;
  const windowMenuEntry windowMenu = findWindowMenu(old);
  if (windowMenu.position >= 0) {
    ui.removeMenuItem(old, static_cast<std::uint32_t>(windowMenu.position));
    insertWindowMenu(built, windowMenuPosition, windowMenu.subMenu);
  }
  record.menu = built;
  const auto active = static_cast<platform::windowHandle>(ui.send(client, native::wmMdiGetActive, 0, 0));
  const platform::windowHandle frame = ui.parent(client);
  ui.send(client, native::wmMdiSetMenu, built, windowMenu.subMenu);
  ui.drawMenuBar(frame);
  const CVX_XGI::_win_data* activeRecord = active ? recordOf(active) : nullptr;
  if (activeRecord && activeRecord != &record && activeRecord->menu && !activeRecord->noOwnMenu &&
      windowMenu.subMenu) {
    ui.send(client, native::wmMdiSetMenu, activeRecord->menu, windowMenu.subMenu);
    ui.drawMenuBar(frame);
  }
  if (old && old != built) ui.destroyMenu(old);
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL menu_Check_0(long window, unsigned id, int check) {
  windowService().checkMenuItem(requiredMenu(window, u"menu_Check"), id,
                                cvx::runtime::isLanguageTrue(check) ? mf::checked : 0);
}

void CVX_XGI_STDCALL menu_Check_1(long window, const char16_t* text, int check) {
  const foundItem item = findByText(requiredMenu(window, u"menu_Check"), text, u"menu_Check");
  windowService().checkMenuItem(item.holder, item.position,
                                mf::byPosition | (cvx::runtime::isLanguageTrue(check) ? mf::checked : 0));
}

void CVX_XGI_STDCALL menu_Enable_0(long window, unsigned id, int enable) {
  windowService().enableMenuItem(requiredMenu(window, u"menu_Enable"), id,
                                 cvx::runtime::isLanguageTrue(enable) ? 0 : mf::grayed);
}

void CVX_XGI_STDCALL menu_Enable_1(long window, const char16_t* text, int enable) {
  const foundItem item = findByText(requiredMenu(window, u"menu_Enable"), text, u"menu_Enable");
  windowService().enableMenuItem(item.holder, item.position,
                                 mf::byPosition | (cvx::runtime::isLanguageTrue(enable) ? 0 : mf::grayed));
}

void CVX_XGI_STDCALL menu_SetText_0(long window, unsigned id, const char16_t* text) {
  const std::u16string given = text ? text : u"";
  const nativeMenuText native = menuTextToNative(text ? &given : nullptr);
  windowService().modifyMenuItem(requiredMenu(window, u"menu_SetText"), id, native.flags, id, native.text);
}

// The item found by text keeps what it holds: a pop-up its sub-menu, a command item its command
// id, and both their grey, check and column-break state.
void CVX_XGI_STDCALL menu_SetText_1(long window, const char16_t* text, const char16_t* newText) {
  const foundItem item = findByText(requiredMenu(window, u"menu_SetText"), text, u"menu_SetText");
  cvx::platform::nativeUi& ui = windowService();
  const std::u16string given = newText ? newText : u"";
  const nativeMenuText native = menuTextToNative(newText ? &given : nullptr);
  const auto state = static_cast<std::uint32_t>(ui.menuState(item.holder, item.position));
  std::uint32_t flags = mf::byPosition | native.flags | (state & (mf::grayed | mf::disabled | mf::checked));
  if (!native.flags) flags |= state & (mf::menuBarBreak | mf::menuBreak);
  if (const cvx::platform::menuHandle sub = ui.subMenu(item.holder, item.position))
    ui.modifyMenuItem(item.holder, item.position, flags | mf::popup, sub, native.text);
  else
    ui.modifyMenuItem(item.holder, item.position, flags,
                      static_cast<std::uint32_t>(ui.menuItemId(item.holder, item.position)), native.text);
}

void CVX_XGI_STDCALL menu_Update(long window) {
  menuWindowRecord(window, u"menu_Update");
  windowService().drawMenuBar(menuBarWindow(window));
}

menu_struct* CVX_XGI_STDCALL menu_Get(long window) {
  const cvx::platform::menuHandle menu = requiredMenu(window, u"menu_Get");
  // The window menu of a multiple-document program is never part of the answer.
  const std::int32_t type = win_GetType(window);
  const windowMenuEntry windowMenu =
      mdiClientWindow() && type != wintype::modalDialog && type != wintype::modelessDialog
          ? findWindowMenu(menu)
          : windowMenuEntry{};
  if (windowMenu.position >= 0)
    windowService().removeMenuItem(menu, static_cast<std::uint32_t>(windowMenu.position));
  const menu_item_list_struct* list = xZBL_Create_MENU_list(static_cast<long>(menu), 0, nullptr);
  if (windowMenu.position >= 0)
    insertWindowMenu(menu, static_cast<std::uint32_t>(windowMenu.position), windowMenu.subMenu);
  if (!list) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(window));
    const std::u16string argument(digits, digits + 8);
    raiseGuiError(6401, u"menu_Get: cannot create menu, win:", argument.c_str());
  }
  return heapMenuTerm(list);
}

void CVX_XGI_STDCALL menu_Set(long window, const menu_struct* menu) {
  _win_data* record = menuWindowRecord(window, u"menu_Set");
  if (state().validation && (!menu || menu->kind == 0 || menu->kind == 3))
    raiseGuiError(6004, u"menu_Set: Cannot set no menu");
  if (!record || !menu || (menu->kind != 1 && menu->kind != 2)) return;
  cvx::platform::menuHandle built = 0;
  std::uint32_t windowMenuPosition = 0;
  if (menu->kind == 1) {
    built =
        loadMenuResource(programModule(), static_cast<std::uint16_t>(menu->argument), &windowMenuPosition);
    if (!built) raiseGuiError(6053, u"menu_Set: Cannot create menu");
  } else {
    const menu_item_list_struct* items = dynamicMenuItems(menu);
    built = buildNativeMenu(items, false, &windowMenuPosition);
    if (!built) raiseGuiError(6004, u"menu_Set: Cannot create menu");
    installMenuAccelerators(items);
  }
  cvx::platform::nativeUi& ui = windowService();
  const std::int32_t type = win_GetType(window);
  if (const cvx::platform::windowHandle client = mdiClientWindow();
      client && type != wintype::modalDialog && type != wintype::modelessDialog) {
    replaceMdiMenu(*record, built, windowMenuPosition, client);
    return;
  }
  if (!ui.setWindowMenu(menuBarWindow(window), built)) {
    ui.destroyMenu(built);
    return;
  }
  const std::uint32_t old = record->menu;
  record->menu = built;
  if (old && old != built) ui.destroyMenu(old);
}

long CVX_XGI_STDCALL menu_GetNativeHandle(long window) {
  const _win_data* record = recordOf(static_cast<cvx::platform::windowHandle>(window));
  return record ? static_cast<long>(record->menu) : 0;
}

void CVX_XGI_STDCALL menu_SetNativeHandle(long window, long menu) {
  if (_win_data* record = recordOf(static_cast<cvx::platform::windowHandle>(window)))
    record->menu = static_cast<std::uint32_t>(menu);
}

// The sub-menu replaced is destroyed: nothing else can reach it once its entry holds the new one.
void CVX_XGI_STDCALL menu_ChangeSubMenu(long window, const char16_t* text,
                                        const menu_item_list_struct* list) {
  const _win_data* record = recordOf(static_cast<cvx::platform::windowHandle>(window));
  if (!record || !record->menu) return;
  const foundItem item = findByText(record->menu, text, u"menu_ChangeSubMenu");
  const cvx::platform::menuHandle built = buildNativeMenu(list, true);
  if (!built) raiseGuiError(6004, u"menu_ChangeSubMenu: Cannot create menu");
  cvx::platform::nativeUi& ui = windowService();
  const cvx::platform::menuHandle previous = ui.subMenu(item.holder, item.position);
  if (!ui.setSubMenu(item.holder, item.position, built)) {
    ui.destroyMenu(built);
    raiseGuiError(6004, u"menu_ChangeSubMenu: Cannot create menu");
  }
  if (previous) ui.destroyMenu(previous);
}

} // namespace CVX_XGI
