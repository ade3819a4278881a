// An arena that hands out memory from chunks of committed pages of the tree space (so that what it
// holds can be referred to by 32-bit references) and frees it all at once when it is destroyed.
// A syntax tree fills every page it gets, so committing a chunk's pages in one request costs far
// less than a page fault on the first touch of each page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace cvx::compiler::yTree {

class ChunkArena final : public std::pmr::memory_resource {
public:
  // Chunks of `chunkBytes` (rounded up to whole pages); a request of more than a quarter of a
  // chunk gets a block of its own.
  explicit ChunkArena(std::size_t chunkBytes);
  ChunkArena(const ChunkArena&) = delete;
  ChunkArena& operator=(const ChunkArena&) = delete;
  ~ChunkArena() override;

  // What allocate() does, without its virtual call: for callers that know their arena (inline in
  // them: a call per node of a syntax tree costs more than taking its memory).
  [[gnu::always_inline]] void* allocateDirect(std::size_t bytes, std::size_t alignment) {
    if (next_) {
      const auto end = reinterpret_cast<std::uintptr_t>(end_);
      const std::uintptr_t at =
          (reinterpret_cast<std::uintptr_t>(next_) + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
      if (at <= end && bytes <= end - at) {
        next_ = reinterpret_cast<char*>(at + bytes);
        // Fresh pages are not in the caches: fetching the line some requests ahead for writing
        // hides most of the miss that each new line would cost.
        __builtin_prefetch(next_ + 1024, 1);
        return reinterpret_cast<void*>(at);
      }
    }
    return allocateSlow(bytes, alignment);
  }

  // The same for small blocks of a smaller alignment than the nodes (texts): they are taken from
  // the chunk's end downward, so that they leave no padding between the nodes at its start.
  void* allocateFromEnd(std::size_t bytes, std::size_t alignment) {
    if (next_) {
      const auto start = reinterpret_cast<std::uintptr_t>(next_);
      const auto end = reinterpret_cast<std::uintptr_t>(end_);
      if (bytes <= end - start) {
        const std::uintptr_t at = (end - bytes) & ~(std::uintptr_t{alignment} - 1);
        if (at >= start) {
          end_ = reinterpret_cast<char*>(at);
          return reinterpret_cast<void*>(at);
        }
      }
    }
    return allocateSlow(bytes, alignment, true);
  }

  // Gives every chunk and block back to the tree space; the arena starts afresh. Nothing it handed
  // out may be read afterwards.
  void release();

  // The bytes of all chunks and blocks taken so far.
  std::size_t committedBytes() const { return committedBytes_; }

private:
  struct Block {
    void* address;
    std::size_t bytes;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return allocateDirect(bytes, alignment);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {} // all goes with the arena
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // A new chunk (or a block of its own) for a request the current chunk cannot hold.
  void* allocateSlow(std::size_t bytes, std::size_t alignment, bool fromEnd = false);
  void* newBlock(std::size_t bytes);

  std::size_t chunkBytes_;
  char* next_ = nullptr; // the free rest of the current chunk
  char* end_ = nullptr;
  std::vector<Block> blocks_;
  std::size_t committedBytes_ = 0;
};

} // namespace cvx::compiler::yTree
