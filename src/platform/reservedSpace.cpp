// Implements reserved address space over anonymous mappings: reserved as inaccessible, committed
// by changing the pages' protection and populating them, given back by mapping fresh
// inaccessible pages over them.
#include "platform/reservedSpace.h"

#include "platform/committedPages.h"

#include <sys/mman.h>

namespace cvx::platform {

void* reserveAddressSpace(std::size_t bytes) {
  return mapAlignedToLargePage(bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE);
}

bool commitReservedPages(void* address, std::size_t bytes) {
  if (mprotect(address, bytes, PROT_READ | PROT_WRITE) != 0) return false;
  commitRange(address, bytes);
  return true;
}

void decommitReservedPages(void* address, std::size_t bytes) {
  mmap(address, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

} // namespace cvx::platform
