// Graphs of cells that phase 10 shares between alternatives: each cell links to the cell before it
// (`next`), and a join cell also to the top of the other alternative (`other`). Alternatives that
// started from the same cells share them, so a walk visits every cell once.
#pragma once

#include <unordered_set>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

// Hands every cell that `isEntry` accepts, reachable from `top` without passing `stop`, to
// `receiver` once; the other cells are joins, whose `other` side is walked as well. Whether `stop`
// was met (always when it is nullptr): then the cells reachable from `top` are those handed over
// and those reachable from `stop`, so a set that extends an earlier one is read as what it adds.
template <class Cell, class IsEntry, class Receiver>
bool eachJoinedCellSince(const Cell* top, const Cell* stop, IsEntry&& isEntry, Receiver&& receiver) {
  std::unordered_set<const Cell*> visited;
  std::vector<const Cell*> pending;
  bool met = !stop;
  if (top) pending.push_back(top);
  while (!pending.empty()) {
    const Cell* c = pending.back();
    pending.pop_back();
    for (; c && visited.insert(c).second; c = c->next) {
      if (c == stop) {
        met = true;
        break;
      }
      if (isEntry(*c))
        receiver(*c);
      else if (c->other)
        pending.push_back(c->other);
    }
  }
  return met;
}

// Hands every cell that `isEntry` accepts, reachable from `top`, to `receiver` once (the walk above
// without a cell to stop at, kept apart since whole sets are read at every completeness check).
template <class Cell, class IsEntry, class Receiver>
void eachJoinedCell(const Cell* top, IsEntry&& isEntry, Receiver&& receiver) {
  std::unordered_set<const Cell*> visited;
  std::vector<const Cell*> pending;
  if (top) pending.push_back(top);
  while (!pending.empty()) {
    const Cell* c = pending.back();
    pending.pop_back();
    for (; c && visited.insert(c).second; c = c->next) {
      if (isEntry(*c))
        receiver(*c);
      else if (c->other)
        pending.push_back(c->other);
    }
  }
}

} // namespace cvx::compiler::bindAnalysis2
