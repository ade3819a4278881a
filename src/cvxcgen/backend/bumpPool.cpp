// bumpPool: making and releasing its blocks.
#include "cvxcgen/backend/bumpPool.h"

#include "platform/committedPages.h"

#include <algorithm>

namespace cvx::cgen {

namespace {
// Blocks grow up to a large page and no further, so that the room left behind in the newest stays
// small beside what the pool holds, and a source may back each with one large page.
constexpr std::size_t largestBlock = platform::largePageSize;
// Each small page of a block is a page fault of its own, a large page one for all of its 512: the
// blocks grow fourfold, and one that would pass a quarter of a large page is a large page, so that
// a pool that fills large pages takes few small ones on the way (from 16 KB: 16, 64 and 256 KB).
constexpr std::size_t growthFactor = 4;
} // namespace

bumpPool::~bumpPool() {
  while (newest_ != nullptr) {
    blockHead* block = newest_;
    newest_ = block->previous;
    source_.deallocate(block, block->size, alignof(std::max_align_t));
  }
}

// The room left in the block before is left behind: the new block becomes the newest.
void* bumpPool::takeFromNewBlock(std::size_t bytes, std::size_t alignment) {
  const std::size_t needed = sizeof(blockHead) + alignment - 1 + bytes;
  const std::size_t size = std::max(nextBlockSize_, needed);
  auto* block = static_cast<blockHead*>(source_.allocate(size, alignof(std::max_align_t)));
  *block = {newest_, size};
  newest_ = block;
  next_ = reinterpret_cast<std::uintptr_t>(block + 1);
  end_ = reinterpret_cast<std::uintptr_t>(block) + size;
  const std::size_t grown = growthFactor * nextBlockSize_;
  nextBlockSize_ = std::max(nextBlockSize_, grown > largestBlock / 4 ? largestBlock : grown);
  return take(bytes, alignment);
}

} // namespace cvx::cgen
