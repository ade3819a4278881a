// The window service over the Win32 API, for builds of the library on Windows. Nothing here runs
// on this machine: the cross compiler checks that it builds against the system's headers.
#pragma once

#include "platform/windowing/nativeUi.h"

namespace cvx::platform {

// The service of the running process; every window procedure it installs calls the procedure
// given for the class (or the dialog) with plain message words.
nativeUi& win32WindowService();

} // namespace cvx::platform
