// The release of the syntax tree behind the clause passes: the chunk of a scope's header is found
// once, and each clause passed in a chunk not met before gives back the chunks in between.
#include "cvxc/y2eTranslator/y2eClauseTreeRelease.h"

#include <algorithm>

namespace cvx::compiler::y2eTranslator {

namespace {
bool releasesOn = false;

std::uint64_t chunkNumberOf(const void* node) {
  return node ? yTree::treeChunkOf(node).number : 0;
}
} // namespace

void releaseTreeBehindClauses(bool on) {
  releasesOn = on;
}

bool isTreeReleasedBehindClauses() {
  return releasesOn;
}

clauseTreeRelease::clauseTreeRelease(const yTree::yUnit::scope& scope) {
  if (!releasesOn) return;
  // The header's parts were made in this order before the body; its attributes last. A part made
  // outside the arena's chunks (a shared constant node) has number 0.
  const std::uint64_t name = chunkNumberOf(scope.name.get());
  if (name == 0) return; // not a tree of the run-wide arena
  header_ =
      std::max({chunkNumberOf(scope.openingKind.get()), name, chunkNumberOf(scope.constructionType.get())});
  for (const yTree::yListCell* cell = scope.attributes.cells(); cell; cell = cell->next)
    header_ = std::max({header_, chunkNumberOf(cell), chunkNumberOf(cell->element.get())});
}

void clauseTreeRelease::passedNewChunk(const yTree::yListCell* cell) {
  const yTree::treeChunk chunk = yTree::treeChunkOf(cell);
  if (chunk.number == 0) return;
  passed_ = chunk;
  if (chunk.number > header_ + 1) yTree::releaseTreeChunksBetween(header_, chunk.number);
}

} // namespace cvx::compiler::y2eTranslator
