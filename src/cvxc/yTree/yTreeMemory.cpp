// The run-wide arenas of the syntax trees: chunks of committed pages; the nodes' arena is released
// when the driver no longer needs any tree (and chunk by chunk behind the translator where it
// asks), the texts' arena with the process (and behind a file whose texts nothing keeps).
#include "cvxc/yTree/yTreeMemory.h"

#include "cvxcgen/parser/chunkArena.h"
#include "platform/committedPages.h"

namespace cvx::compiler::yTree {

namespace {
// Never destroyed: trees may be referred to until the very end of the run. A chunk (one large
// page) holds the tree of a few thousand lines.
ChunkArena& runWideArena() {
  static auto* arena = new ChunkArena(platform::largePageSize);
  return *arena;
}
// Texts are a small part of a tree (most names read their symbol's units): smaller chunks.
ChunkArena& runWideTextArena() {
  static auto* arena = new ChunkArena(platform::largePageSize / 8);
  return *arena;
}
} // namespace

std::pmr::memory_resource& runWideTreeMemory() {
  return runWideArena();
}

std::pmr::memory_resource& runWideTextMemory() {
  return runWideTextArena();
}

textPlace runWideTextPlace() {
  return runWideTextArena().markNow();
}

void releaseTextsSince(const textPlace& place) {
  runWideTextArena().rewindTo(place);
}

std::size_t runWideTreeMemoryBytes() {
  return runWideArena().committedBytes() + runWideTextArena().committedBytes();
}

std::size_t runWideTextBytes() {
  return runWideTextArena().heldBytes();
}

void releaseRunWideTreeMemory() {
  runWideArena().release();
}

treeChunk treeChunkOf(const void* node) {
  return runWideArena().chunkOf(node);
}

void releaseTreeChunksBetween(std::uint64_t after, std::uint64_t before) {
  runWideArena().releaseChunksBetween(after, before);
}

void setTreeChunkBytes(std::size_t bytes) {
  runWideArena().setChunkBytes(bytes);
}

} // namespace cvx::compiler::yTree
