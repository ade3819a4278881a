// bumpPool: the object file's pool. It hands memory out from the front of its newest block and
// takes nothing back piece by piece: its blocks go back to their source all at once, with the
// pool. A unit makes tens of thousands of entities, sections and texts from it, so `take` is
// inline; containers use the same memory through the memory_resource interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace cvx::cgen {

class bumpPool final : public std::pmr::memory_resource {
public:
  // Blocks come from `source`, the first of `firstBlockSize` bytes, each next one four times as
  // large, and a large page, 2 MB, once that passes a quarter of one (or as large as an ask needs).
  bumpPool(std::size_t firstBlockSize, std::pmr::memory_resource& source)
      : source_(source), nextBlockSize_(firstBlockSize) {}
  bumpPool(const bumpPool&) = delete;
  bumpPool& operator=(const bumpPool&) = delete;
  ~bumpPool() override;

  // `bytes` (not 0) at a multiple of `alignment` (a power of two).
  [[gnu::always_inline]] void* take(std::size_t bytes, std::size_t alignment) {
    const std::uintptr_t at = (next_ + alignment - 1) & ~(alignment - 1);
    if (at > end_ || bytes > end_ - at) return takeFromNewBlock(bytes, alignment);
    next_ = at + bytes;
    return reinterpret_cast<void*>(at);
  }
  // The bytes left in the newest block.
  std::size_t roomLeft() const { return end_ - next_; }

private:
  // Each block starts with the link to the block made before it.
  struct blockHead {
    blockHead* previous;
    std::size_t size;
  };

  void* takeFromNewBlock(std::size_t bytes, std::size_t alignment);
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return take(bytes == 0 ? 1 : bytes, alignment);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::pmr::memory_resource& source_;
  blockHead* newest_ = nullptr;
  std::uintptr_t next_ = 0;
  std::uintptr_t end_ = 0;
  std::size_t nextBlockSize_;
};

} // namespace cvx::cgen
