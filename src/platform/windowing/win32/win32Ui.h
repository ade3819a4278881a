// The window service over the Win32 API, for builds of the library on Windows. Nothing here runs
// on this machine: the cross compiler checks that it builds against the system's headers.
#pragma once

#include "platform/windowing/nativeClipboard.h"
#include "platform/windowing/nativeDde.h"
#include "platform/windowing/nativeGraphics.h"
#include "platform/windowing/nativePrinting.h"
#include "platform/windowing/nativeUi.h"

#include <cstdint>

namespace cvx::platform {

// The service of the running process; every window procedure it installs calls the procedure
// given for the class (or the dialog) with plain message words.
nativeUi& win32WindowService();
// The device context of the paint in progress on the window (0 when none), for the graphics service.
std::uintptr_t win32PaintContext(windowHandle window);
// The graphics service over the graphics device interface.
nativeGraphics& win32GraphicsService();
// The printing service over the print dialogs and the printer contexts of the graphics device
// interface.
nativePrinting& win32PrintingService();
// The DDE service over the DDE management library (one ANSI instance).
nativeDde& win32DdeService();
// The clipboard service over the system clipboard.
nativeClipboard& win32ClipboardService();

} // namespace cvx::platform
