// Implements nativeObjects.h with the dynamic loader's own address look-up, which reads its list
// of loaded objects and makes no system call.
#include "platform/i386/nativeObjects.h"

#include <dlfcn.h>

namespace cvx::platform {

bool liesInNativeObject(const void* address) {
  Dl_info where{};
  return dladdr(address, &where) != 0;
}

} // namespace cvx::platform
