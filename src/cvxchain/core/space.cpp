// Garbage collection of free space (neighbouring free blocks merged, lists rebuilt; nothing in
// use moves) and the space statistics of an open database.
#include "cvxchain/core/chainError.h"
#include "cvxchain/core/database.h"
#include "platform/folderSpace.h"

#include <algorithm>

namespace cvx::chain {

// Joins neighbouring free blocks into larger ones and reports the space figures of the database.
// Collection reads every free list into memory, sorts the blocks by position, merges them in one
// pass and, if that joined anything, empties the lists and frees the merged blocks again inside
// guardChange. Databases outside a file are left as they are.
void database::garbageCollect() {
  requireTransaction();
  beforeChange();
  if (h.placeKind != filePlace) return;
  struct freeNode {
    std::uint32_t size, pos;
  };
  std::vector<freeNode> blocks;
  // A free block takes at least 8 bytes, so this many steps cover every possible one; a list that
  // loops runs out of budget and raises.
  std::uint64_t budget = h.storageEnd / 8 + 1;
  for (std::uint32_t index = 0; index < 1280; ++index) {
    for (std::uint32_t at = freeListHead(index); at != 0; at = readWord(at, 4)) {
      if (budget-- == 0) raise(invalidRefVal);
      std::uint32_t size = readWord(at, 0);
      if (size < 8 || std::uint64_t(at) + size > h.storageEnd) raise(invalidRefVal);
      blocks.push_back({size, at});
    }
  }
  h.freeListsDirty = 1;
  std::sort(blocks.begin(), blocks.end(), [](auto& a, auto& b) { return a.pos < b.pos; });
  std::vector<freeNode> merged;
  bool anyMerge = false;
  for (const freeNode& b : blocks) {
    // Touching and overlapping blocks both join: 50 bytes at 100 and 30 bytes at 150 become 80
    // bytes at 100.
    if (!merged.empty() && std::uint64_t(merged.back().pos) + merged.back().size >= b.pos) {
      std::uint32_t end = std::max<std::uint32_t>(merged.back().pos + merged.back().size, b.pos + b.size);
      merged.back().size = end - merged.back().pos;
      anyMerge = true;
    } else {
      merged.push_back(b);
    }
  }
  if (!anyMerge) return;
  guardChange([&] {
    // These blocks were free before, so the used count is put back after freeBlock has run over
    // them.
    std::uint32_t used = h.usedBytes;
    std::fill(freeLists_.begin(), freeLists_.end(), 0);
    h.topFreeList = 0;
    for (const freeNode& b : merged) {
      if (b.size > 1024 && h.version != 302 && b.size % 256 != 0) {
        // The odd part is split off the front so that the large rest is a multiple of 256: 1300
        // bytes become 20 and 1280.
        std::uint32_t odd = b.size % 256;
        if (odd > 8) freeBlock(b.pos, odd);
        freeBlock(b.pos + odd, b.size - odd);
      } else {
        freeBlock(b.pos, b.size);
      }
    }
    h.usedBytes = used;
  });
}

std::uint32_t saturatedBytes(std::uint64_t bytes) {
  // A drive with 4 GB or more free reports the most a u32 holds, not the count modulo 2^32.
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

spaceStatistics database::statistics() {
  requireTransaction();
  spaceStatistics s{};
  s.termCount = h.termCount;
  s.usedBytes = h.usedBytes;
  std::uint32_t memory = traits_.headerSize;
  memory += static_cast<std::uint32_t>(refTable_.size() + chainTable_.size() + chainNames_.size() +
                                       treeTable_.size() + treeNames_.size());
  memory += 20 + 8 * static_cast<std::uint32_t>(selectors_.size());
  if (h.placeKind == filePlace) memory += 5120;
  if (h.refPagesCached) memory += 4096 * (h.currentRefPage + 1);
  s.memoryBytes = memory;
  if (h.placeKind == filePlace && !hostPath_.empty()) {
    // Without a slash, npos + 1 wraps to 0 and dir stays empty, which stands for the current
    // folder.
    std::string dir = hostPath_.substr(0, hostPath_.find_last_of('/') + 1);
    if (std::optional<std::uint64_t> free = platform::freeBytesInFolder(dir.empty() ? "." : dir))
      s.freeBytes = saturatedBytes(*free);
  }
  return s;
}

} // namespace cvx::chain
