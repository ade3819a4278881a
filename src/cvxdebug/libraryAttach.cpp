// The library's load and unload (see libraryAttach.h).
#include "cvxdebug/libraryAttach.h"

#include "cvxkern/heap.h"

namespace cvx::debug {

namespace {

char moduleTag;

struct libraryEntry {
  libraryEntry() { attachLibrary(); }
  ~libraryEntry() { detachLibrary(); }
} entry;

} // namespace

kernel::ModuleHandle debugLibraryModule() {
  return &moduleTag;
}

void attachLibrary() {
  kernel::RegisterOwnRootSection(debugLibraryModule());
}

void detachLibrary() {
  kernel::CVX_deregistrate_module(debugLibraryModule());
}

} // namespace cvx::debug
