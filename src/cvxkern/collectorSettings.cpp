// The collector's settings for a program: one marker thread, a floor on what is allocated between
// two collections so that a small program does not collect thousands of times, no collection
// before the first allocation, and the main thread's stack taken from its thread block instead of
// the process map. The collector's own environment variables (GC_MARKERS, GC_INITIAL_HEAP_SIZE,
// GC_FREE_SPACE_DIVISOR, ...) override or add to these defaults.
#define GC_THREADS
#include "cvxkern/heapInternals.h"
#include "platform/i386/threadBlock.h"

#include <gc/gc.h>

namespace cvx::kernel::detail {
namespace {

// Parallel marking pays only on large heaps: on the small heaps of most programs the marker
// threads spend more on waking each other than on marking (and each costs a thread at start-up).
constexpr unsigned kDefaultMarkers = 1;

// With the collector's own rule (a third of the heap) a program whose live data stays small
// collects after every few tens of KiB allocated for its whole run. The heap grows to this floor
// as the program allocates instead of being taken at start-up, where it would take the addresses
// at which the loader maps images.
constexpr std::size_t kLeastAllocationBetweenCollections = std::size_t{3} << 20;

} // namespace

void chooseCollectorSettings() {
  GC_set_markers_count(kDefaultMarkers);
  GC_set_dont_precollect(1);
  GC_set_min_bytes_allocd(kLeastAllocationBetweenCollections);
  if (const platform::ThreadBlock* block = platform::currentThreadBlock(); block && block->stackBase) {
    GC_stack_base base{reinterpret_cast<void*>(static_cast<std::uintptr_t>(block->stackBase))};
    GC_set_stackbottom(nullptr, &base);
  }
}

} // namespace cvx::kernel::detail
