// The use sets of phase 10: cells in the current region, read by a walk that visits each cell
// once (alternatives share the cells of the uses they started from).

#include "cvxc/BindAnalysis2/useSet.h"

#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BindAnalysis2/joinedCells.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eRegion.h"

#include <set>

namespace cvx::compiler::bindAnalysis2 {

// Builds use sets by putting new cells in front of the sets they extend, and reads them back by
// walking the cells down from the top. A cell with an occurrence is a use and one without is a
// join, so the readers filter on the occurrence. Both forms of newIn subtract by key, the creation
// number with the path, so a use held in two cells counts once.
useSet useSet::with(eVariableInfo* occurrence, const pathCell* path) const {
  return useSet(currentRegion().make<cell>(cell{{occurrence, path}, top_, nullptr}));
}

useSet useSet::unite(useSet first, useSet second) {
  // An empty side or two equal tops need no cell, so each join made here has two different,
  // non-null sides.
  if (!second.top_ || first.top_ == second.top_) return first;
  if (!first.top_) return second;
  return useSet(currentRegion().make<cell>(cell{{nullptr, nullptr}, first.top_, second.top_}));
}

template <class Receiver> void useSet::eachCell(Receiver&& receiver) const {
  eachJoinedCell(
      top_, [](const cell& c) { return c.used.occurrence != nullptr; },
      [&](const cell& c) { receiver(c.used); });
}

std::vector<use> useSet::gather() const {
  std::vector<use> uses;
  eachCell([&](const use& u) { uses.push_back(u); });
  return uses;
}

useSet useSet::newIn(useSet after, useSet before) {
  std::set<boundFunctorKey, byOccurrenceAndPath> known;
  before.eachCell([&](const use& u) { known.insert({u.occurrence->creationNumber(), u.path}); });
  useSet fresh;
  after.eachCell([&](const use& u) {
    // The insertion is test and record in one: a use that comes twice from `after` is new only the
    // first time.
    if (known.insert({u.occurrence->creationNumber(), u.path}).second)
      fresh = fresh.with(u.occurrence, u.path);
  });
  return fresh;
}

useSet useSet::newIn(useSet after, useSet before, const knownTest& knownBefore, usesSince& knownAfter) {
  knownAfter = usesSince{};
  useSet fresh;
  knownAfter.extends = eachJoinedCellSince(
      after.top_, before.top_, [](const cell& c) { return c.used.occurrence != nullptr; },
      [&](const cell& c) {
        const boundFunctorKey key{c.used.occurrence->creationNumber(), c.used.path};
        // The key goes into `added` even when `before` holds it, since `added` lists what was read
        // and `fresh` only what is new.
        if (knownAfter.added.insert(key).second && !knownBefore(key))
          fresh = fresh.with(c.used.occurrence, c.used.path);
      });
  return fresh;
}

boundFunctorKey useSet::index::traits::keyOf(const cell& c) {
  return {c.used.occurrence->creationNumber(), c.used.path};
}

useKeys useSet::index::keys() const {
  useKeys all;
  for (const auto& [key, count] : cells_.keys()) all.insert(key);
  return all;
}

} // namespace cvx::compiler::bindAnalysis2
