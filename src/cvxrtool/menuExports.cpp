// res_get_menu: a menu resource made into a native menu by the window service, read back into a
// menu-item list by the GUI library, with the help item marked from the template.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxrtool/core/resMenuReader.h"
#include "cvxrtool/exportOutcome.h"
#include "cvxrtool/libraryState.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceTerms.h"

namespace cvx::rtool {
namespace {

constexpr std::uint16_t menuType = 4;
constexpr std::uint32_t dynamicMenu = 2, noMenu = 3;
constexpr std::uint32_t helpState = 2;

exportOutcome readMenu(int number, CVX_XGI::menu_struct*& result) {
  // Any negative number, -1 and -7 alike, is looked up as 0xFFFFFFFF.
  const std::uint32_t resource = number < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(number);
  locatedResource found = readCurrentResource(menuType, resource);
  if (!found.opened) return exportOutcome::raise(u"res_get_menu: cannot load file");
  if (!found.bytes) return exportOutcome::fail();
  result = static_cast<CVX_XGI::menu_struct*>(heapRecord(sizeof(CVX_XGI::menu_struct)));
  // The record starts as noMenu, so the later early returns, when the native menu cannot be made
  // or read back, still hand over a complete result.
  result->kind = noMenu;
  platform::nativeUi& ui = gui::windowService();
  const platform::menuHandle menu = ui.loadMenuIndirect(*found.bytes);
  if (!menu) return exportOutcome::done();
  const std::int32_t topLevelItems = ui.menuItemCount(menu);
  // The help item is known only from the template, so its position is worked out here; a negative
  // item count is taken as zero items.
  const std::optional<std::size_t> help =
      helpItemPosition(*found.bytes, topLevelItems < 0 ? 0 : static_cast<std::size_t>(topLevelItems));
  const CVX_XGI::menu_item_list_struct* items =
      CVX_XGI::xZBL_Create_MENU_list(static_cast<long>(menu), 0, nullptr);
  // The native menu serves only to build the list, so it is destroyed before the check that may
  // return early.
  ui.destroyMenu(menu);
  if (!items) return exportOutcome::done();
  if (help) {
    const CVX_XGI::menu_item_list_struct* cell = items;
    // Position 2 follows next twice. The walk also stops at the first cell whose tag is not 1, so
    // a position past the end reaches no item.
    for (std::size_t i = 0; i < *help && cell->tag == 1; ++i) cell = cell->next;
    auto* item =
        cell->tag == 1 ? static_cast<CVX_XGI::menu_txt_item*>(const_cast<void*>(cell->value)) : nullptr;
    // Only a text item has its state changed; another kind of item at that position is left as it
    // was read.
    if (item && item->functor == CVX_XGI::menuItemFunctor::txt) item->state = helpState;
  }
  result->kind = dynamicMenu;
  result->argument = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(items));
  return exportOutcome::done();
}

} // namespace
} // namespace cvx::rtool

namespace CvxResource {

menu_struct* CVX_XGI_STDCALL res_get_menu(int number) {
  menu_struct* result = nullptr;
  cvx::rtool::settle(cvx::rtool::readMenu(number, result));
  return result;
}

} // namespace CvxResource
