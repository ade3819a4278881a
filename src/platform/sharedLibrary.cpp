// Shared objects over the dynamic linker (see sharedLibrary.h).
#include "platform/sharedLibrary.h"

#include <dlfcn.h>

namespace cvx::platform {

void* openSharedLibrary(const std::string& path, std::string& reason) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    const char* text = ::dlerror();
    reason = text ? text : "cannot be opened";
  }
  return library;
}

void* sharedLibrarySymbol(void* library, const char* symbol) {
  return ::dlsym(library, symbol);
}

} // namespace cvx::platform
