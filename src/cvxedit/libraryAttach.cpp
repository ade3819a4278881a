// The library's load and unload (see libraryAttach.h).
#include "cvxedit/libraryAttach.h"

#include "cvxedit/cvxguiPort.h"
#include "cvxedit/editorContext.h"
#include "cvxkern/heap.h"

namespace cvx::edit {
namespace {

// The address of this byte serves as the module handle, and the static entry object ties
// registration and cleanup to its own construction and destruction.
char moduleTag;

struct LibraryEntry {
  LibraryEntry() { attachLibrary(); }
  ~LibraryEntry() { detachLibrary(); }
} entry;

} // namespace

kernel::ModuleHandle editLibraryModule() {
  return &moduleTag;
}

void attachLibrary() {
  kernel::RegisterOwnRootSection(editLibraryModule());
}

void detachLibrary() {
  // Without an existing control library there are no associations to release, but the cursor and
  // roots still go.
  if (ControlLibrary* library = existingControlLibrary()) library->module.colours.releaseAssociations();
  releaseOwnCursor();
  kernel::CVX_deregistrate_module(editLibraryModule());
}

} // namespace cvx::edit
