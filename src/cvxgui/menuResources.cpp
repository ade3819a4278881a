// Menu resources: made into native menus from a copy of the template (its MF_HELP mark cleared) and
// read back as menu terms with the window-menu position marked.
#include "menuResources.h"

#include "cvxgui/core/menuTemplateWalk.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "programResources.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cvx::gui {
namespace {

constexpr std::uint16_t mfHelp = 0x4000;
constexpr std::uint32_t txtFunctor = 1, windowMenuMark = 2;

// Goes through a temporary native menu: loadMenuResource builds it, xZBL_Create_MENU_list reads it
// back as a list, and a null list from either step ends in error 6401.
CVX_XGI::menu_struct* menuFromResource(const void* module, unsigned id) {
  std::uint32_t windowMenuPosition = 0;
  const void* from = moduleOrProgram(module);
  const platform::menuHandle menu =
      loadMenuResource(from, static_cast<std::uint16_t>(id), &windowMenuPosition);
  CVX_XGI::menu_item_list_struct* list =
      menu ? CVX_XGI::xZBL_Create_MENU_list(static_cast<long>(menu), 0, nullptr) : nullptr;
  // Destroyed before the null check, so that raising the error doesn't leave the native menu
  // behind.
  if (menu) windowService().destroyMenu(menu);
  if (!list) {
    // The text needs at most 6 + 8 + 7 + 8 = 29 characters and a terminator, and is plain ASCII,
    // so it can be widened one char at a time.
    char detail[48];
    std::snprintf(detail, sizeof detail, "hInst:%08X resId:%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(from)), id);
    const std::string text(detail);
    raiseGuiError(6401, u"menu_GetRes: cannot create menu, ",
                  std::u16string(text.begin(), text.end()).c_str());
  }
  // The item at the window-menu position carries the mark, so that the menu keeps it when set.
  if (windowMenuPosition != 0) {
    // With three items and no help mark the position is 3, past cells 0 to 2, so the loop ends and
    // nothing is marked.
    std::uint32_t position = 0;
    for (CVX_XGI::menu_item_list_struct* cell = list; cell && cell->tag == 1;
         cell = const_cast<CVX_XGI::menu_item_list_struct*>(cell->next), ++position) {
      if (position != windowMenuPosition) continue;
      auto* item = static_cast<CVX_XGI::menu_txt_item*>(const_cast<void*>(cell->value));
      if (item && item->functor == txtFunctor) item->state = windowMenuMark;
      break;
    }
  }
  // Kind 2 holds the item list itself, whereas menuPopUp passes a kind 1 argument to menu_GetRes.
  auto* term = reinterpret_cast<CVX_XGI::menu_struct*>(
      kernel::AllocHeapWithContext(sizeof(CVX_XGI::menu_struct), guiProfileContext, 0));
  *term = {2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list))};
  return term;
}

} // namespace

platform::menuHandle loadMenuResource(const void* module, std::uint16_t id,
                                      std::uint32_t* windowMenuPosition) {
  const auto resource = platform::findResource(module, platform::resourceType::menu, id);
  // Returning here leaves windowMenuPosition unwritten, so callers must initialise it.
  if (!resource) {
    if (state().validation) raiseGuiError(6053, u"Cannot load menu");
    return 0;
  }
  std::vector<std::uint8_t> copy(resource->begin(), resource->end());
  const auto marks = walkMenuTemplate(copy);
  // The option word is little-endian: 0x4000 >> 8 is 0x40, so its second byte is masked with 0xBF
  // and the other flags survive.
  if (marks && marks->helpPosition)
    copy[marks->helpOptionOffset + 1] &= static_cast<std::uint8_t>(~(mfHelp >> 8));
  if (windowMenuPosition)
    *windowMenuPosition = !marks ? 0 : marks->helpPosition ? *marks->helpPosition : marks->topLevelItems;
  platform::nativeUi& ui = windowService();
  const platform::menuHandle menu = ui.loadMenuIndirect(copy);
  // If the edited copy is refused, the untouched resource is tried, with its help mark still set.
  return menu ? menu : ui.loadMenuIndirect(*resource);
}

} // namespace cvx::gui

namespace CVX_XGI {

menu_struct* CVX_XGI_STDCALL menu_GetRes(unsigned id) {
  return cvx::gui::menuFromResource(nullptr, id);
}

menu_struct* CVX_XGI_STDCALL menu_GetRes(const void* module, unsigned id) {
  return cvx::gui::menuFromResource(module, id);
}

} // namespace CVX_XGI
