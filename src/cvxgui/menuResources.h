// Menus from the program's menu resources: the native menu made from a resource, with the position
// where a multiple-document program's window menu goes (before the first top-level item marked
// MF_HELP, whose mark is cleared, else after the last top-level item).
#pragma once

#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::gui {

// 0 when the module has no such menu or it cannot be made; with validation a missing resource
// raises 6053 "Cannot load menu".
platform::menuHandle loadMenuResource(const void* module, std::uint16_t id,
                                      std::uint32_t* windowMenuPosition = nullptr);

} // namespace cvx::gui
