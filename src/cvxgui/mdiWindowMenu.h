// The window menu of a multiple-document program: the pop-up with the arrangement commands (and
// the list of documents, which the MDI client keeps) that every menu bar of the task window and
// of its documents holds under the window-menu title ("&Window" unless the program's menu
// resource 9011 names another). The menus share one pop-up, so it is found by its title, moved
// between menus and taken out of a menu before that menu is destroyed.
#pragma once

#include "platform/windowing/nativeUi.h"

#include <cstdint>
#include <string_view>

namespace cvx::gui {

inline constexpr std::uint32_t windowMenuTitleWord = 45;
// Command ids of the window menu and the first document's id.
inline constexpr std::uint32_t tileCommand = 9201, cascadeCommand = 9202, arrangeIconsCommand = 9203,
                               nextDocumentCommand = 9204, closeDocumentCommand = 9205,
                               firstDocumentId = 9300;

// The title, as xgi_Init set it (empty outside MDI mode).
std::u16string_view windowMenuTitle();
// Sets the title (at most 250 characters) and points task-data word 45 at it.
void setWindowMenuTitle(std::u16string_view title);

struct windowMenuEntry {
  std::int32_t position = -1; // -1: not in the menu
  platform::menuHandle subMenu = 0;
};
// The top-level entry whose text equals the title, searched from the last item to the first.
windowMenuEntry findWindowMenu(platform::menuHandle menu);
// Inserts the pop-up at a position of a menu under the title.
bool insertWindowMenu(platform::menuHandle menu, std::uint32_t position, platform::menuHandle subMenu);
// Takes the window menu out of a menu that is about to be destroyed, so that the pop-up lives on.
void detachWindowMenu(platform::menuHandle menu);

// The task window's window menu at start-up: the first pop-up of menu resource 9011 (whose first
// item's text becomes the title), else a new pop-up with Tile, Cascade and Arrange Icons.
platform::menuHandle makeWindowMenu(const void* module);

} // namespace cvx::gui
