// Window classes that a program registers for its own windows: their records (name and handler,
// on the uncollectable heap so that the collector sees the handler's object) and the window
// procedure of their windows.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeUi.h"

#include <string_view>

namespace cvx::gui {

// Whether the program registered a class of that name (compared exactly) while initialised.
bool isProgramClass(std::u16string_view name);
// The handler of the program's class; null when there is none.
const CVX_XGI::RAVAVE_EHANDLER_STRUCT* programClassHandler(std::u16string_view name);
// Releases every class record (at shutdown).
void releaseProgramClasses();

// The procedure of program-class windows: a window record of wintype 20 with the class's
// handler at creation, then the events of the library's other windows.
std::int32_t classProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam);

} // namespace cvx::gui
