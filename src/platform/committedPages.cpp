// Implements committed pages over anonymous mappings populated when they are made.
#include "platform/committedPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace cvx::platform {

void* commitPages(std::size_t bytes) {
  void* address =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

void releasePages(void* address, std::size_t bytes) {
  munmap(address, bytes);
}

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

} // namespace cvx::platform
