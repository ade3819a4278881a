// The window menu's title lives in the library state; task-data word 45 holds its address, as the
// library's other users of the task data expect.
#include "mdiWindowMenu.h"

#include "libraryState.h"
#include "menuResources.h"
#include "platform/moduleResources.h"

#include <algorithm>
#include <string>

namespace cvx::gui {
namespace {

// Keeps the title of the window menu, and finds, inserts, removes and creates its entry in native
// menus. The title in the library state is the only link between these steps: making the pop-up
// may set it, inserting writes it as the entry's text, and finding compares texts against it. A
// title changed while a menu still holds the pop-up would therefore leave that entry impossible to
// find.
constexpr std::uint32_t mfByPosition = 0x400, mfPopup = 0x10, longestTitle = 250;
constexpr std::uint16_t windowMenuResource = 9011;

} // namespace

std::u16string_view windowMenuTitle() {
  return state().windowMenuTitle.data();
}

void setWindowMenuTitle(std::u16string_view title) {
  auto& buffer = state().windowMenuTitle;
  // The whole buffer is cleared first because windowMenuTitle reads up to the first zero: a
  // shorter title would otherwise keep the tail of a longer one.
  buffer.fill(0);
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), longestTitle), buffer.begin());
  state().taskData.words[windowMenuTitleWord] =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer.data()));
}

windowMenuEntry findWindowMenu(platform::menuHandle menu) {
  platform::nativeUi& ui = windowService();
  const std::u16string_view title = windowMenuTitle();
  // An empty title ends the search here, since it would otherwise equal the text of an item that
  // has none, such as a separator.
  if (!menu || title.empty()) return {};
  for (std::int32_t position = ui.menuItemCount(menu) - 1; position >= 0; --position) {
    const auto at = static_cast<std::uint32_t>(position);
    if (ui.menuState(menu, at) < 0) continue;
    std::u16string text(longestTitle + 1, u'\0');
    // A failed read becomes length 0, and an empty text cannot match the title, which is known to
    // be non-empty here.
    text.resize(static_cast<std::size_t>(std::max(0, ui.menuItemText(menu, at, text, longestTitle + 1))));
    if (text == title) return {position, ui.subMenu(menu, at)};
  }
  return {};
}

bool insertWindowMenu(platform::menuHandle menu, std::uint32_t position, platform::menuHandle subMenu) {
  return subMenu &&
         windowService().insertMenuItem(menu, position, mfByPosition | mfPopup, subMenu, windowMenuTitle());
}

void detachWindowMenu(platform::menuHandle menu) {
  if (const windowMenuEntry entry = findWindowMenu(menu); entry.position >= 0)
    windowService().removeMenuItem(menu, static_cast<std::uint32_t>(entry.position));
}

platform::menuHandle makeWindowMenu(const void* module) {
  platform::nativeUi& ui = windowService();
  if (platform::findResource(module, platform::resourceType::menu, windowMenuResource)) {
    const platform::menuHandle resource = loadMenuResource(module, windowMenuResource);
    if (resource && ui.menuItemCount(resource) > 0) {
      std::u16string text(longestTitle + 1, u'\0');
      text.resize(
          static_cast<std::size_t>(std::max(0, ui.menuItemText(resource, 0, text, longestTitle + 1))));
      // The title is replaced even when this item holds no pop-up; the one built below then goes
      // under the new title.
      setWindowMenuTitle(text);
      const platform::menuHandle popup = ui.subMenu(resource, 0);
      if (popup) {
        ui.removeMenuItem(resource, 0); // the pop-up outlives the resource's menu bar
        ui.destroyMenu(resource);
        return popup;
      }
    }
    if (resource) ui.destroyMenu(resource);
  }
  const platform::menuHandle popup = ui.createMenu(true);
  ui.appendMenuItem(popup, 0, tileCommand, u"&Tile");
  ui.appendMenuItem(popup, 0, cascadeCommand, u"&Cascade");
  ui.appendMenuItem(popup, 0, arrangeIconsCommand, u"&Arrange Icons");
  return popup;
}

} // namespace cvx::gui
