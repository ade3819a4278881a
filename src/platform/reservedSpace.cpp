// Implements reserved address space over anonymous mappings: reserved as inaccessible, committed
// by changing the pages' protection, given back by mapping fresh inaccessible pages over them.
#include "platform/reservedSpace.h"

#include "platform/committedPages.h"

#include <limits>
#include <sys/mman.h>
#include <sys/resource.h>

namespace cvx::platform {

void* reserveAddressSpace(std::size_t bytes) {
  return mapAlignedToLargePage(bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE);
}

bool commitReservedPages(void* address, std::size_t bytes) {
  if (mprotect(address, bytes, PROT_READ | PROT_WRITE) != 0) return false;
  offerLargePages(address, bytes);
  return true;
}

std::size_t addressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > std::numeric_limits<std::size_t>::max())
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit.rlim_cur);
}

void decommitReservedPages(void* address, std::size_t bytes) {
  mmap(address, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

void releaseAddressSpace(void* address, std::size_t bytes) {
  munmap(address, bytes);
}

} // namespace cvx::platform
