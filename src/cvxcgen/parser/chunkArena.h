// An arena that hands out memory from chunks of committed pages of the tree space (so that what it
// holds can be referred to by 32-bit references) and frees it all at once when it is destroyed.
// Its pages are provided as they are first touched (large pages where whole ones fit), so a chunk
// costs only what the tree fills of it.
// Chunks are numbered in the order they begin, and whatever is taken from a chunk is taken while it
// is the current one: so a reader that knows which parts of its data were made before which others
// can give back the chunks in between (releaseChunksBetween) while it still reads the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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

  // Room for `bytes` at the next place of the current chunk aligned to `alignment`, or nullptr
  // where the chunk has not that much left or none has begun: the caller then takes
  // allocateDirect. For fast paths that must make no call.
  [[gnu::always_inline]] void* tryAllocate(std::size_t bytes, std::size_t alignment) {
    const std::uintptr_t at =
        (reinterpret_cast<std::uintptr_t>(next_) + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    // Signed: a place aligned beyond the end leaves a negative room.
    if (static_cast<std::intptr_t>(bytes) >
        reinterpret_cast<std::intptr_t>(end_) - static_cast<std::intptr_t>(at))
      return nullptr;
    if (at == 0) __builtin_unreachable(); // room is only ever given inside a chunk
    next_ = reinterpret_cast<char*>(at + bytes);
    __builtin_prefetch(next_ + 1024, 1);
    return reinterpret_cast<void*>(at);
  }
  // The same from the chunk's end (as allocateFromEnd).
  [[gnu::always_inline]] void* tryAllocateFromEnd(std::size_t bytes, std::size_t alignment) {
    const auto start = reinterpret_cast<std::uintptr_t>(next_);
    const std::uintptr_t at =
        (reinterpret_cast<std::uintptr_t>(end_) - bytes) & ~(std::uintptr_t{alignment} - 1);
    // Signed: a request larger than the room (or any, where no chunk has begun and both ends are
    // null) leaves a place below the start.
    if (static_cast<std::intptr_t>(at) < static_cast<std::intptr_t>(start)) return nullptr;
    end_ = reinterpret_cast<char*>(at);
    return reinterpret_cast<void*>(at);
  }
  // An arena that has no room for the two (nothing is ever taken from it).
  static ChunkArena& withoutRoom();

  // Gives every chunk and block back to the tree space; the arena starts afresh. Nothing it handed
  // out may be read afterwards.
  void release();

  // The chunk that holds an address: its number in the order chunks began (from 1) and its bounds.
  // Number 0 where no chunk holds the address (a block of its own, or memory of another arena).
  struct chunkPlace {
    std::uint64_t number = 0;
    std::uintptr_t start = 0, end = 0;
  };
  chunkPlace chunkOf(const void* address) const;

  // Gives back every chunk that began after chunk `after` and before chunk `before` (numbers from
  // chunkOf); the current chunk and blocks of their own stay. Nothing taken from those chunks may be
  // read afterwards.
  void releaseChunksBetween(std::uint64_t after, std::uint64_t before);

  // A place in the arena: what is taken after it can be given back at once (rewindTo).
  struct mark {
    std::uint64_t chunk = 0; // the current chunk's number then (0: none had begun)
    char* start = nullptr;   // its start
    char* next = nullptr;    // and its room
    char* end = nullptr;
    std::uint64_t blocksBegun = 0; // chunks and blocks of their own begun before it
  };
  mark markNow() const { return {currentChunk_, currentStart_, next_, end_, blocksBegun_}; }
  // Gives back everything taken since `at`: the chunks and blocks of their own begun since, and
  // what was taken since from the mark's chunk, which is the current one again with the room it
  // had. That room reads as zeros until it is taken again (a reader that kept something from it
  // reads no earlier content); nothing taken since may be read afterwards. Where the mark's chunk
  // was given back meanwhile, no chunk is current.
  void rewindTo(const mark& at);

  // Told when a new chunk begins: a user that keeps part of a chunk aside to hand out later (the
  // list cells of a syntax-tree builder) drops it there, so that what it hands out lies in the
  // chunk that is current when it does.
  class chunkWatcher {
  public:
    virtual void chunkBegun() = 0;

  protected:
    ~chunkWatcher() = default;
  };
  void watch(chunkWatcher* watcher) { watchers_.push_back(watcher); }
  void unwatch(chunkWatcher* watcher);

  // The bytes of all chunks and blocks taken so far.
  std::size_t committedBytes() const { return committedBytes_; }
  // Those bytes less the current chunk's room: what the arena holds for what it handed out.
  std::size_t heldBytes() const { return committedBytes_ - static_cast<std::size_t>(end_ - next_); }

  // The size of the chunks begun from now on (rounded up to whole pages).
  void setChunkBytes(std::size_t chunkBytes);

private:
  struct Block {
    std::size_t bytes;
    std::uint64_t chunkNumber; // 0: a block of its own
    // Of a chunk that is no longer current: how far it was filled from its start and from its end.
    std::size_t filledFront = 0, filledBack = 0;
    std::uint64_t serial = 0; // its place in the order chunks and blocks began (from 1)
  };
  // Gives a block back to the tree space with what was written of it.
  void giveBack(std::uintptr_t address, const Block& block) const;

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return allocateDirect(bytes, alignment);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {} // all goes with the arena
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // A new chunk (or a block of its own) for a request the current chunk cannot hold.
  void* allocateSlow(std::size_t bytes, std::size_t alignment, bool fromEnd = false);
  void* newBlock(std::size_t bytes, std::uint64_t chunkNumber);

  std::size_t chunkBytes_;
  char* next_ = nullptr; // the free rest of the current chunk
  char* end_ = nullptr;
  std::uint64_t currentChunk_ = 0; // the number of the current chunk (0: none)
  char* currentStart_ = nullptr;   // the current chunk's bounds
  char* currentEnd_ = nullptr;
  std::uint64_t lastChunkNumber_ = 0;      // numbers are never reused, also not after a release
  std::uint64_t blocksBegun_ = 0;          // chunks and blocks of their own, never reset
  std::map<std::uintptr_t, Block> blocks_; // by address
  std::size_t committedBytes_ = 0;
  std::vector<chunkWatcher*> watchers_;
};

} // namespace cvx::compiler::yTree
