// The module whose resources the library loads: the running executable's, as the kernel reports
// it, unless the program names another (a null module instance names the executable's too).
#pragma once

#include "platform/moduleResources.h"

namespace cvx::gui {

const void* programModule();
const void* moduleOrProgram(const void* module);

} // namespace cvx::gui
