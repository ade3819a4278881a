// The run-wide arena of the syntax trees: chunks of committed pages that only grow; the process's
// end releases them.
#include "cvxc/yTree/yTreeMemory.h"

#include "cvxcgen/parser/chunkArena.h"
#include "platform/committedPages.h"
#include "runtimeCore/symbolTable.h"

#include <mutex>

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

namespace {
// Symbols live as long as the process, as the texts of this arena do; the symbol table may ask
// from any thread.
char16_t* symbolText(std::size_t units) {
  static auto* arena = new ChunkArena(platform::largePageSize);
  static std::mutex taking;
  std::lock_guard lock(taking);
  return static_cast<char16_t*>(arena->allocateFromEnd(units * sizeof(char16_t), alignof(char16_t)));
}
} // namespace

void takeSymbolTextsFromArena() {
  static const bool installed = (runtime::setSymbolTextAllocator(symbolText), true);
  (void)installed;
}

} // namespace cvx::compiler::yTree
