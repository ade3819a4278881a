// The library's load and unload: at load it keeps its module handle (the owner of the cursors it
// makes) and registers its globals that hold blocks of the collected heap (marked CVX_GCROOT) as
// roots of the collector; at unload it frees the extension-association table, its drag cursor
// and the roots. Shared objects get no thread notifications here, so there are none to turn off.
#pragma once

#include "cvxkern/kernelTypes.h"

namespace cvx::edit {

// The handle of the library's module.
kernel::ModuleHandle editLibraryModule();
// Done when the library is loaded.
void attachLibrary();
// Done when the library is unloaded.
void detachLibrary();

} // namespace cvx::edit
