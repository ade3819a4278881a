// Pop-up menus: a menu term shown at a point of a window; the chosen command is posted to the
// window as WM_COMMAND, which reaches its handler as e_menu. The pop-up menu lives only for the
// call.
#include "guiExports.h"
#include "libraryState.h"
#include "menuBuilding.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t tpmCentreAlign = 4, tpmRightAlign = 8, tpmRightButton = 2, tpmReturnCommand = 0x100;
constexpr std::uint32_t wmCommand = 0x111;

std::uint32_t alignmentFlags(int alignment) {
  return alignment == 0 ? 0 : alignment == 1 ? tpmCentreAlign : tpmRightAlign;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

int CVX_XGI_STDCALL menuPopUp(long window, const menu_struct* menu, const pnt_struct* point, int alignment) {
  cvx::platform::nativeUi& ui = windowService();
  const auto owner = static_cast<cvx::platform::windowHandle>(window);
  if (!ui.isWindow(owner)) raiseGuiError(6000, u"menu_PopUp: Window handle is invalid");
  if (!menu || menu->kind == 0 || menu->kind == 3) raiseGuiError(6004, u"menuPopUp: Cannot set no menu");
  // A resource menu's top-level items become the pop-up's items.
  const menu_item_list_struct* items = dynamicMenuItems(menu->kind == 1 ? menu_GetRes(menu->argument) : menu);
  if (isEmptyItemList(items)) raiseGuiError(6003, u"menuPopUp: menu item list cannot be empty");
  const cvx::platform::menuHandle popup = buildNativeMenu(items, true);
  if (!popup) raiseGuiError(6004, u"menuPopUp: Cannot create menu");
  const cvx::platform::nativePoint at = ui.clientToScreen(
      owner, point ? cvx::platform::nativePoint{point->x, point->y} : cvx::platform::nativePoint{});
  const std::int32_t chosen =
      ui.trackPopupMenu(popup, alignmentFlags(alignment) | tpmRightButton | tpmReturnCommand, at, owner);
  if (chosen > 0) ui.post(owner, wmCommand, static_cast<std::uint32_t>(chosen) & 0xFFFF, 0);
  ui.destroyMenu(popup);
  return chosen > 0 ? 1 : 0;
}

void CVX_XGI_STDCALL menu_PopUp(long window, const menu_struct* menu, const pnt_struct* point,
                                int alignment) {
  menuPopUp(window, menu, point, alignment);
}

} // namespace CVX_XGI
