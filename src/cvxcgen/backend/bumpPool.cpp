// bumpPool: making and releasing its blocks.
#include "cvxcgen/backend/bumpPool.h"

#include <algorithm>

namespace cvx::cgen {

namespace {
// Blocks grow up to about this size and no further, so that the room left behind in the newest
// stays small beside what the pool holds.
constexpr std::size_t largestGrowth = std::size_t(1) << 20;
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
  if (nextBlockSize_ < largestGrowth) nextBlockSize_ += nextBlockSize_ / 2;
  return take(bytes, alignment);
}

} // namespace cvx::cgen
