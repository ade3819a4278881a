// The chunk arena: a bump pointer in the current chunk; new chunks and large blocks are blocks of
// the tree space.
#include "cvxcgen/parser/chunkArena.h"

#include "cvxcgen/parser/treeSpace.h"
#include "platform/committedPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace cvx::compiler::yTree {
namespace {

// Division works for a unit that is not a power of two; 5000 bytes in units of 4096 give 8192, and
// 0 stays 0. The sum must not wrap.
std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// `alignment` is a power of two.
std::uintptr_t alignUp(std::uintptr_t address, std::size_t alignment) {
  // Adding alignment - 1 and clearing the low bits moves up only when needed: 0x1003 aligned to 16
  // becomes 0x1010, while 0x1010 stays.
  return (address + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
}

} // namespace

ChunkArena::ChunkArena(std::size_t chunkBytes) : chunkBytes_(roundUp(chunkBytes, platform::pageSize())) {}

// Its chunk size is 0 and no chunk has begun, so both ends are null. The object is never deleted,
// so the reference stays valid during static destruction.
ChunkArena& ChunkArena::withoutRoom() {
  static auto* arena = new ChunkArena(0);
  return *arena;
}

// The current chunk keeps its size, because its bounds come from its own Block entry and not from
// this field.
void ChunkArena::setChunkBytes(std::size_t chunkBytes) {
  chunkBytes_ = roundUp(chunkBytes, platform::pageSize());
}

ChunkArena::~ChunkArena() {
  release();
}

// For the current chunk the filled amounts come from the live pointers, since its Block entry is
// updated only when the chunk ends. Callers must therefore leave next_ and end_ untouched until
// this has run.
void ChunkArena::giveBack(std::uintptr_t address, const Block& block) const {
  auto* start = reinterpret_cast<char*>(address);
  if (block.chunkNumber == 0) {
    giveBackTreeSpaceBlock(start, block.bytes);
  } else if (block.chunkNumber == currentChunk_) {
    giveBackWrittenTreeSpaceBlock(start, block.bytes, static_cast<std::size_t>(next_ - start),
                                  static_cast<std::size_t>(currentEnd_ - end_));
  } else {
    giveBackWrittenTreeSpaceBlock(start, block.bytes, block.filledFront, block.filledBack);
  }
}

void ChunkArena::release() {
  for (const auto& [address, b] : blocks_) giveBack(address, b);
  blocks_.clear();
  next_ = end_ = currentStart_ = currentEnd_ = nullptr;
  currentChunk_ = 0;
  committedBytes_ = 0;
}

// The only candidate is the last block starting at or below the address. With blocks of 0x10000
// bytes at 0x10000 and 0x30000, address 0x18000 lies in the first, while 0x25000 finds the same
// block but is past its end.
ChunkArena::chunkPlace ChunkArena::chunkOf(const void* address) const {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  auto found = blocks_.upper_bound(at);
  if (found == blocks_.begin()) return {};
  --found;
  const std::uintptr_t start = found->first, end = start + found->second.bytes;
  if (at >= end || found->second.chunkNumber == 0) return {};
  return {found->second.chunkNumber, start, end};
}

void ChunkArena::releaseChunksBetween(std::uint64_t after, std::uint64_t before) {
  for (auto b = blocks_.begin(); b != blocks_.end();) {
    const std::uint64_t number = b->second.chunkNumber;
    // Both limits are exclusive, and blocks of their own fail the first test because their number
    // is 0.
    if (number > after && number < before && number != currentChunk_) {
      giveBack(b->first, b->second);
      committedBytes_ -= b->second.bytes;
      b = blocks_.erase(b);
    } else {
      ++b;
    }
  }
}

// Must not be called from chunkBegun: erasing here would invalidate the loop over watchers_ that
// is making the call.
void ChunkArena::unwatch(chunkWatcher* watcher) {
  watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watcher), watchers_.end());
}

void* ChunkArena::allocateSlow(std::size_t bytes, std::size_t alignment, bool fromEnd) {
  // Blocks start on a page; larger alignments are made inside a block with room to spare.
  const std::size_t padding = alignment > platform::pageSize() ? alignment : 0;
  // Subtracting the padding from the limit avoids a sum that could wrap.
  if (bytes > (std::size_t(-1) >> 1) - padding) throw std::bad_alloc();
  // What passes this test needs at most a quarter of a chunk, so the retry at the end fits in the
  // fresh chunk and does not come back here. A block of its own leaves the current chunk in use.
  if (bytes + padding > chunkBytes_ / 4) {
    void* block = newBlock(roundUp(bytes + padding, platform::pageSize()), 0);
    return reinterpret_cast<void*>(alignUp(reinterpret_cast<std::uintptr_t>(block), alignment));
  }
  if (currentChunk_ != 0) {
    // The chunk ends: what was written of it is cleared when it is given back.
    Block& ending = blocks_.at(reinterpret_cast<std::uintptr_t>(currentStart_));
    ending.filledFront = static_cast<std::size_t>(next_ - currentStart_);
    ending.filledBack = static_cast<std::size_t>(currentEnd_ - end_);
  }
  // lastChunkNumber_ advances only after newBlock succeeds; if it throws, the old chunk is still
  // current and its pointers are intact.
  next_ = static_cast<char*>(newBlock(chunkBytes_, lastChunkNumber_ + 1));
  end_ = next_ + chunkBytes_;
  currentStart_ = next_;
  currentEnd_ = end_;
  currentChunk_ = ++lastChunkNumber_;
  for (chunkWatcher* watcher : watchers_) watcher->chunkBegun();
  return fromEnd ? allocateFromEnd(bytes, alignment) : allocateDirect(bytes, alignment);
}

void* ChunkArena::newBlock(std::size_t bytes, std::uint64_t chunkNumber) {
  // Whole large pages where the size allows (the space aligns such blocks): fewer faults and
  // address-translation misses while the tree is filled and walked.
  void* address = takeTreeSpaceBlock(bytes);
  try {
    blocks_.emplace(reinterpret_cast<std::uintptr_t>(address),
                    Block{bytes, chunkNumber, 0, 0, blocksBegun_ + 1});
  } catch (...) {
    // Without an entry in blocks_ nothing would ever give this block back.
    giveBackTreeSpaceBlock(address, bytes);
    throw;
  }
  committedBytes_ += bytes;
  ++blocksBegun_;
  return address;
}

void ChunkArena::rewindTo(const mark& at) {
  for (auto b = blocks_.begin(); b != blocks_.end();) {
    // Serials are compared because blocks of their own all share chunk number 0. A mark taken
    // after 5 blocks drops serials 6 and up.
    if (b->second.serial > at.blocksBegun) {
      giveBack(b->first, b->second);
      committedBytes_ -= b->second.bytes;
      b = blocks_.erase(b);
    } else {
      ++b;
    }
  }
  // What was taken since from the mark's chunk: from its start and from its end.
  char* takenFront = next_;
  char* takenBack = end_;
  if (at.chunk != currentChunk_) {
    const auto holder =
        at.chunk == 0 ? blocks_.end() : blocks_.find(reinterpret_cast<std::uintptr_t>(at.start));
    // The number is checked as well as the address, since an address can be handed out again for
    // another block.
    if (holder == blocks_.end() || holder->second.chunkNumber != at.chunk) {
      next_ = end_ = currentStart_ = currentEnd_ = nullptr;
      currentChunk_ = 0;
      return;
    }
    currentStart_ = reinterpret_cast<char*>(holder->first);
    currentEnd_ = currentStart_ + holder->second.bytes;
    currentChunk_ = at.chunk;
    // This chunk ended earlier, so its fill comes from the amounts allocateSlow recorded then.
    takenFront = currentStart_ + holder->second.filledFront;
    takenBack = currentEnd_ - holder->second.filledBack;
    for (chunkWatcher* watcher : watchers_) watcher->chunkBegun();
  }
  // If the mark stood at offset 100 and the front has since reached 300, bytes 100 to 299 are
  // cleared; the line below does the same for the end.
  if (takenFront > at.next) std::memset(at.next, 0, static_cast<std::size_t>(takenFront - at.next));
  if (at.end > takenBack) std::memset(takenBack, 0, static_cast<std::size_t>(at.end - takenBack));
  next_ = at.next;
  end_ = at.end;
}

} // namespace cvx::compiler::yTree
