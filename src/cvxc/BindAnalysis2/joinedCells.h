// Graphs of cells that phase 10 shares between alternatives: each cell links to the cell before it
// (`next`), and a join cell also to the top of the other alternative (`other`). Alternatives that
// started from the same cells share them, so a walk visits every cell once.
#pragma once

#include <unordered_set>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

// What a walk of joined cells does at a cell: end the chain there, take the cell as an entry, or
// take it as a join, whose `other` side is walked as well.
enum class joinedStep { stop, entry, join };

// Visits every cell reachable from `top` once, along `next` and the `other` side of joins; `step`
// tells for each cell what it is (the one walk behind the reading routines below and the index).
template <class Cell, class Step> void walkJoinedCells(const Cell* top, Step&& step) {
  std::unordered_set<const Cell*> visited;
  std::vector<const Cell*> pending;
  if (top) pending.push_back(top);
  while (!pending.empty()) {
    const Cell* c = pending.back();
    pending.pop_back();
    for (; c && visited.insert(c).second; c = c->next) {
      const joinedStep s = step(*c);
      if (s == joinedStep::stop) break;
      if (s == joinedStep::join && c->other) pending.push_back(c->other);
    }
  }
}

// Hands every cell that `isEntry` accepts, reachable from `top` without passing `stop`, to
// `receiver` once. Whether `stop` was met (always when it is nullptr): then the cells reachable
// from `top` are those handed over and those reachable from `stop`, so a set that extends an
// earlier one is read as what it adds.
template <class Cell, class IsEntry, class Receiver>
bool eachJoinedCellSince(const Cell* top, const Cell* stop, IsEntry&& isEntry, Receiver&& receiver) {
  bool met = !stop;
  walkJoinedCells(top, [&](const Cell& c) {
    if (&c == stop) {
      met = true;
      return joinedStep::stop;
    }
    if (!isEntry(c)) return joinedStep::join;
    receiver(c);
    return joinedStep::entry;
  });
  return met;
}

// Hands every cell that `isEntry` accepts, reachable from `top`, to `receiver` once.
template <class Cell, class IsEntry, class Receiver>
void eachJoinedCell(const Cell* top, IsEntry&& isEntry, Receiver&& receiver) {
  walkJoinedCells(top, [&](const Cell& c) {
    if (!isEntry(c)) return joinedStep::join;
    receiver(c);
    return joinedStep::entry;
  });
}

} // namespace cvx::compiler::bindAnalysis2
