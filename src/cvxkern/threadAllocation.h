// Kernel-private: the fast path of small ordinary (scanned) blocks. Each thread keeps free lists
// of its own, one per size in granules, that the collector fills a page's worth at a time; taking
// a block is a few instructions without a lock or a call. While a memory profile is open, or
// before the collector has started, the fast path declines every request, so that the general
// path records (or starts) as it always did.
#pragma once

#include <atomic>
#include <cstdint>

#define CVX_KERNEL_HIDDEN __attribute__((visibility("hidden")))

namespace cvx::kernel::detail {

inline constexpr std::uint32_t kGranuleBytes = 8;
inline constexpr std::uint32_t kLargestFastGranules = 16;

// The thread's free-list heads by size in granules. The block that holds them is uncollectable,
// so the collector traces every list and never reclaims a block that waits on one.
struct ThreadFreeLists {
  void* head[kLargestFastGranules + 1];
};

// Requests of fewer bytes than this take the fast path; 0 while it is off.
extern std::atomic<std::uint32_t> fastBlockBound CVX_KERNEL_HIDDEN;
// The byte the collector adds to each block so that a pointer just past its end keeps it alive.
extern std::uint32_t collectorExtraBytes CVX_KERNEL_HIDDEN;
extern thread_local ThreadFreeLists* threadFreeLists CVX_KERNEL_HIDDEN
    __attribute__((tls_model("initial-exec")));

// Fills the thread's list of blocks of `granules` granules and takes one; null when the collector
// has no memory (or the thread cannot have lists).
void* refillAndTakeBlock(std::uint32_t granules);

// A cleared ordinary block of at least `size` bytes, or null: the request is not small, the fast
// path is off, or the collector has no memory. On null the caller takes the general path.
inline void* takeSmallBlock(std::uint32_t size) {
  // accelerate small blocks: one test decides, one more finds a block on the thread's list
  if (size >= fastBlockBound.load(std::memory_order_relaxed)) return nullptr;
  std::uint32_t granules = (size + collectorExtraBytes + kGranuleBytes - 1) / kGranuleBytes;
  if (granules == 0) granules = 1;
  ThreadFreeLists* lists = threadFreeLists;
  if (void* block = lists ? lists->head[granules] : nullptr) [[likely]] {
    lists->head[granules] = *static_cast<void**>(block);
    *static_cast<void**>(block) = nullptr;
    return block;
  }
  return refillAndTakeBlock(granules);
}

// The fast path is on once the collector has started, except while a memory profile is open.
void noteCollectorStarted();
void noteMemoryProfiling(bool open);

// Gives the calling thread's waiting blocks back to the collector (before the thread ends).
void releaseThreadFreeLists();

} // namespace cvx::kernel::detail
