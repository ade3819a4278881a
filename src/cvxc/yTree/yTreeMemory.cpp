// The run-wide arena of the syntax trees: chunks of committed pages that only grow; the process's
// end releases them.
#include "cvxc/yTree/yTreeMemory.h"

#include "cvxc/yTree/chunkArena.h"
#include "platform/committedPages.h"

namespace cvx::compiler::yTree {

namespace {
ChunkArena& runWideArena() {
  // Never destroyed: trees may be referred to until the very end of the run. A chunk (one large
  // page) holds the tree of a few thousand lines.
  static auto* arena = new ChunkArena(platform::largePageSize);
  return *arena;
}
} // namespace

std::pmr::memory_resource& runWideTreeMemory() {
  return runWideArena();
}

std::size_t runWideTreeMemoryBytes() {
  return runWideArena().committedBytes();
}

} // namespace cvx::compiler::yTree
