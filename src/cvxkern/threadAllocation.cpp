// The thread-local free lists behind the small-block fast path: filled from the collector with
// GC_generic_malloc_many (blocks cleared but for the link word, which the taker clears), kept in an
// uncollectable block per thread, and released when the thread ends.
#define GC_THREADS
#include "cvxkern/threadAllocation.h"

#include "cvxkern/collectorMessages.h"

#include <gc/gc.h>
#include <gc/gc_inline.h>

namespace cvx::kernel::detail {

std::atomic<std::uint32_t> fastBlockBound{0};
std::uint32_t collectorExtraBytes = 0;
thread_local ThreadFreeLists* threadFreeLists = nullptr;

namespace {
std::atomic<bool> collectorStarted{false};
std::atomic<bool> profileOpen{false};
} // namespace

namespace {

void updateFastBlockBound() {
  bool on = collectorStarted && !profileOpen;
  fastBlockBound = on ? kLargestFastGranules * kGranuleBytes - collectorExtraBytes + 1 : 0;
}

} // namespace

void noteCollectorStarted() {
  collectorExtraBytes = GC_get_all_interior_pointers() ? 1 : 0;
  collectorStarted = true;
  updateFastBlockBound();
}

void noteMemoryProfiling(bool open) {
  profileOpen = open;
  updateFastBlockBound();
}

void* refillAndTakeBlock(std::uint32_t granules) {
  ThreadFreeLists* lists = threadFreeLists;
  if (!lists) {
    if (!GC_thread_is_registered()) return nullptr;
    lists = static_cast<ThreadFreeLists*>(GC_malloc_uncollectable(sizeof(ThreadFreeLists)));
    if (!lists) return nullptr;
    threadFreeLists = lists;
  }
  void*& head = lists->head[granules];
  beginCollectorCall();
  // The collector's size here is the whole object's, extra byte included: granules exactly.
  GC_generic_malloc_many(granules * kGranuleBytes, GC_I_NORMAL, &head);
  endCollectorCall();
  void* block = head;
  if (!block) return nullptr;
  head = *static_cast<void**>(block);
  *static_cast<void**>(block) = nullptr;
  return block;
}

void releaseThreadFreeLists() {
  ThreadFreeLists* lists = threadFreeLists;
  if (!lists) return;
  threadFreeLists = nullptr;
  GC_free(lists);
}

} // namespace cvx::kernel::detail
