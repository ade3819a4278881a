// Pages at a wanted address over POSIX mmap: the address is a hint, and a mapping placed
// elsewhere is given back.
#include "platform/fixedPages.h"

#include <sys/mman.h>

namespace cvx::platform {

void* commitPagesAt(void* address, std::size_t bytes) {
  void* got = ::mmap(address, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) return nullptr;
  if (got != address) {
    ::munmap(got, bytes);
    return nullptr;
  }
  return got;
}

} // namespace cvx::platform
