// The heap of small objects' slow path: a new slab for a class whose thread has used up its
// slab, cut from the range reserved at the first request.
#include "cvxc/Support/smallObjectHeap/smallObjectHeap.h"

#include "platform/committedPages.h"
#include "platform/reservedSpace.h"

#include <mutex>

namespace cvx::compiler::smallObjectHeap {

namespace detail {

namespace {
// The most the range may take of the address space: 16 GB, and under a limit of the address
// space an eighth of it, since the reserved range counts against the limit while the regions and
// malloc need the rest.
constexpr std::size_t mostRangeBytes = std::size_t{16} << 30;

struct rangeState {
  std::mutex mutex;
  bool reserveTried = false;
  std::size_t nextSlab = 0; // offset of the first slab not yet cut
};
constinit rangeState range{};

void reserveRange() {
  std::size_t bytes = mostRangeBytes;
  while (bytes >= platform::largePageSize && bytes > platform::addressSpaceLimit() / 8) bytes /= 2;
  for (; bytes >= platform::largePageSize; bytes /= 2)
    if (void* base = platform::reserveAddressSpace(bytes)) {
      rangeBase.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_relaxed);
      rangeBytes.store(bytes, std::memory_order_relaxed);
      return;
    }
}
} // namespace

constinit thread_local threadLists lists __attribute__((tls_model("initial-exec"))){};
std::atomic<std::uintptr_t> rangeBase{0};
std::atomic<std::size_t> rangeBytes{0};
std::uint8_t slabClass[mostRangeBytes / slabBytes];

void* cutFromNewSlab(unsigned sizeClass) {
  char* slab = nullptr;
  {
    std::lock_guard lock(range.mutex);
    if (!range.reserveTried) {
      range.reserveTried = true;
      reserveRange();
    }
    const std::size_t bytes = rangeBytes.load(std::memory_order_relaxed);
    if (bytes - range.nextSlab < slabBytes) return nullptr;
    slab = reinterpret_cast<char*>(rangeBase.load(std::memory_order_relaxed) + range.nextSlab);
    if (!platform::commitReservedPages(slab, slabBytes)) return nullptr;
    slabClass[range.nextSlab / slabBytes] = static_cast<std::uint8_t>(sizeClass);
    range.nextSlab += slabBytes;
  }
  lists.cut[sizeClass] = slab + classBytes(sizeClass);
  lists.cutEnd[sizeClass] = slab + slabBytes;
  return slab;
}

} // namespace detail

bool giveBackUncutRange() {
  using namespace detail;
  std::lock_guard lock(range.mutex);
  range.reserveTried = true;
  const std::size_t bytes = rangeBytes.load(std::memory_order_relaxed);
  if (range.nextSlab >= bytes) return false;
  platform::releaseAddressSpace(reinterpret_cast<char*>(rangeBase.load(std::memory_order_relaxed)) +
                                    range.nextSlab,
                                bytes - range.nextSlab);
  rangeBytes.store(range.nextSlab, std::memory_order_relaxed);
  return true;
}

} // namespace cvx::compiler::smallObjectHeap
