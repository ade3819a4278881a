// Implements committed pages over anonymous mappings, which the system fills with zeroed pages as
// they are first touched.
#include "platform/committedPages.h"

#include "platform/executableMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace cvx::platform {

void* commitPages(std::size_t bytes) {
  void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

void* mapAlignedToLargePage(std::size_t bytes, int protection, int flags) {
  const std::size_t reserved = bytes + largePageSize;
  void* mapping = mmap(nullptr, reserved, protection, flags, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + largePageSize - 1) & ~(std::uintptr_t{largePageSize} - 1);
  if (aligned > start) munmap(mapping, aligned - start);
  const std::uintptr_t end = start + reserved;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  return reinterpret_cast<void*>(aligned);
}

void* commitLargePages(std::size_t bytes) {
  void* block = mapAlignedToLargePage(bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS);
  if (!block) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE); // a hint: without large pages the block is still good
#endif
  return block;
}

void offerLargePages(void* address, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t first = (start + largePageSize - 1) & ~(largePageSize - 1);
  const std::uintptr_t last = (start + bytes) & ~(largePageSize - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)address;
  (void)bytes;
#endif
}

void discardPages(void* address, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t first = (start + pageSize() - 1) & ~(pageSize() - 1);
  const std::uintptr_t last = (start + bytes) & ~(pageSize() - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void releasePages(void* address, std::size_t bytes) {
  munmap(address, bytes);
  // The protections recorded for the pages are forgotten: a later mapping there starts plain, and
  // the record does not grow with every block released.
  notePagesProtection(address, bytes, 0);
}

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

} // namespace cvx::platform
