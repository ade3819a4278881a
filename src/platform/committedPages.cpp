// Implements committed pages over anonymous mappings populated when they are made.
#include "platform/committedPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace cvx::platform {

namespace {
// Asks the system to make the pages of a page-aligned block present and writable at once; false
// when it cannot (an older system, or an emulator that does not pass the request on).
bool populateForWriting(void* block, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  return madvise(block, bytes, MADV_POPULATE_WRITE) == 0;
#else
  (void)block;
  (void)bytes;
  return false;
#endif
}
} // namespace

void* commitPages(std::size_t bytes) {
  void* address =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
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
  // Committed as commitPages commits: every page present before the block is handed out, in one
  // request where the system takes one, else by touching each page.
  if (!populateForWriting(block, bytes))
    for (std::size_t at = 0; at < bytes; at += pageSize()) static_cast<volatile char*>(block)[at] = 0;
  return block;
}

void commitRange(void* address, std::size_t bytes) {
  const std::uintptr_t page = pageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + bytes) & ~(page - 1);
  if (last <= first) return;
#ifdef MADV_HUGEPAGE
  if (last - first >= largePageSize) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  populateForWriting(reinterpret_cast<void*>(first), last - first);
}

void releasePages(void* address, std::size_t bytes) {
  munmap(address, bytes);
}

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

} // namespace cvx::platform
