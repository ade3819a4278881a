// Implements reserved address space over anonymous mappings: reserved as inaccessible, committed
// by changing the pages' protection and populating them, given back by mapping fresh
// inaccessible pages over them.
#include "platform/reservedSpace.h"

#include "platform/committedPages.h"

#include <cstdint>
#include <sys/mman.h>

namespace cvx::platform {

void* reserveAddressSpace(std::size_t bytes) {
  // One large page more, so that an aligned range of the size lies inside; the rest goes back.
  const std::size_t reserved = bytes + largePageSize;
  void* mapping = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + largePageSize - 1) & ~(std::uintptr_t{largePageSize} - 1);
  if (aligned > start) munmap(mapping, aligned - start);
  const std::uintptr_t end = start + reserved;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  return reinterpret_cast<void*>(aligned);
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
