// The tree space's blocks: the space is reserved on the first request; blocks are cut from its
// untouched rest (large-page aligned where their size allows) or reused from the blocks given back
// of the same size: a still committed (warm) one first, else the last one given back. The first
// large page is never handed out, so that no node has reference 0.
#include "cvxcgen/parser/treeSpace.h"

#include "platform/committedPages.h"
#include "platform/reservedSpace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

namespace cvx::compiler::yTree {

namespace {

struct spaceState {
  std::mutex mutex;
  std::size_t reserved = 0; // bytes reserved from the base
  std::size_t next = 0;     // the untouched rest starts here
  struct freeBlock {
    std::size_t offset;
    std::size_t bytes;
  };
  std::vector<freeBlock> given;
  std::vector<freeBlock> warm; // given back zeroed and still committed
  std::size_t warmBytes = 0;
};

spaceState& state() {
  static auto* s = new spaceState; // never destroyed: blocks may be given back at the process's end
  return *s;
}

// Reserves the space: the full reach where the system allows, else the largest half of it that
// it does. Under a limit of the address space, at most a quarter of the limit: reserved space
// counts against it, and the rest of the compile needs the other three quarters (a process with
// a small limit still compiles, with less room for trees).
void reserve(spaceState& s) {
  std::size_t most = treeSpace::reach;
  while (most > platform::largePageSize * 4 && most > platform::addressSpaceLimit() / 4) most /= 2;
  for (std::size_t bytes = most; bytes >= platform::largePageSize * 4; bytes /= 2)
    if (void* address = platform::reserveAddressSpace(bytes)) {
      treeSpace::base = static_cast<char*>(address);
      s.reserved = bytes;
      s.next = platform::largePageSize;
      return;
    }
  throw std::bad_alloc();
}

std::size_t alignUp(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

} // namespace

void* takeTreeSpaceBlock(std::size_t bytes) {
  spaceState& s = state();
  std::size_t offset = 0;
  {
    std::lock_guard lock(s.mutex);
    if (!treeSpace::base) reserve(s);
    const auto warm = std::find_if(s.warm.rbegin(), s.warm.rend(),
                                   [&](const spaceState::freeBlock& b) { return b.bytes == bytes; });
    if (warm != s.warm.rend()) {
      offset = warm->offset;
      s.warmBytes -= bytes;
      s.warm.erase(std::next(warm).base());
      return treeSpace::base + offset;
    }
    // The block of that size given back last (its addresses are the likeliest still cached).
    const auto reused = std::find_if(s.given.rbegin(), s.given.rend(),
                                     [&](const spaceState::freeBlock& b) { return b.bytes == bytes; });
    if (reused != s.given.rend()) {
      offset = reused->offset;
      s.given.erase(std::next(reused).base());
    } else {
      const std::size_t alignment =
          bytes % platform::largePageSize == 0 ? platform::largePageSize : platform::pageSize();
      offset = alignUp(s.next, alignment);
      if (offset > s.reserved || bytes > s.reserved - offset) throw std::bad_alloc();
      s.next = offset + bytes;
    }
  }
  void* block = treeSpace::base + offset;
  if (!platform::commitReservedPages(block, bytes)) {
    giveBackTreeSpaceBlock(block, bytes);
    throw std::bad_alloc();
  }
  return block;
}

void giveBackTreeSpaceBlock(void* block, std::size_t bytes) {
  platform::decommitReservedPages(block, bytes);
  spaceState& s = state();
  std::lock_guard lock(s.mutex);
  s.given.push_back({static_cast<std::size_t>(static_cast<char*>(block) - treeSpace::base), bytes});
}

void giveBackWrittenTreeSpaceBlock(void* block, std::size_t bytes, std::size_t writtenFront,
                                   std::size_t writtenBack) {
  spaceState& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (s.warmBytes + bytes <= warmBlockBytes && writtenFront <= bytes &&
        writtenBack <= bytes - writtenFront) {
      auto* start = static_cast<char*>(block);
      std::memset(start, 0, writtenFront);
      std::memset(start + bytes - writtenBack, 0, writtenBack);
      s.warm.push_back({static_cast<std::size_t>(start - treeSpace::base), bytes});
      s.warmBytes += bytes;
      return;
    }
  }
  giveBackTreeSpaceBlock(block, bytes);
}

} // namespace cvx::compiler::yTree
