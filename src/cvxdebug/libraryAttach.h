// The library's load and unload: while it is loaded, its globals that hold blocks of the
// collected heap (marked CVX_GCROOT) are roots of the collector. Shared objects get no thread
// notifications here, so there are none to turn off.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::debug {

// The handle under which the library's roots are registered.
kernel::ModuleHandle debugLibraryModule();
// Registers the roots (done when the library is loaded).
void attachLibrary();
// Removes them (done when the library is unloaded).
void detachLibrary();

} // namespace cvx::debug
