// Gives back the syntax tree of an implementation's body behind its clause pass, chunk by chunk of
// the run-wide tree arena, while the pass goes on. The clause pass is the last reader of a body
// (its qualifier and declaration passes ran before), and a tree is made in the order of its text:
// what stays is the scope's header, made before the body (its attributes are read after the
// pass), and what was made after the clause last passed. A conditional block of the body is
// stored and read later, so nothing after its start is released. Releases are on only where the
// driver asks for them: no later phase reads the tree (browse information does).
#pragma once

#include "cvxc/yTree/yTree.h"
#include "cvxc/yTree/yTreeMemory.h"

#include <cstdint>

namespace cvx::compiler::y2eTranslator {

// Whether the clause passes give back the tree behind them (off until asked).
void releaseTreeBehindClauses(bool on);
bool isTreeReleasedBehindClauses();

class clauseTreeRelease {
public:
  // Releases nothing.
  clauseTreeRelease() = default;
  // For the body of `scope`, when releases are on and its tree lies in the run-wide arena.
  explicit clauseTreeRelease(const yTree::yUnit::scope& scope);

  // The clause of `cell` (a cell of a clauses section's list) and all that was made before the
  // cell since the header are read no more. Cheap while the cell lies in the chunk passed last.
  void passed(const yTree::yListCell* cell) {
    const auto at = reinterpret_cast<std::uintptr_t>(cell);
    if (header_ && (at < passed_.start || at >= passed_.end)) passedNewChunk(cell);
  }
  // What comes from here on is read later (a stored block): nothing more is released.
  void stop() { header_ = 0; }

private:
  void passedNewChunk(const yTree::yListCell* cell);

  std::uint64_t header_ = 0; // the chunk of the header's last part, kept; 0: no releases
  yTree::treeChunk passed_;  // the chunk of the cell passed last
};

} // namespace cvx::compiler::y2eTranslator
