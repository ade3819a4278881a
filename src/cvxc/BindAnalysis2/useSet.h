// The uses of variables (or of their components) through locations that the walk of phase 10 has
// passed, as a value shared between alternatives. Uses are only ever added and joined, and read
// as a set only by the completeness check, so a use is one cell in front of the uses it extends
// and a join is one cell over both sides: both take constant time, and the set is gathered only
// when a check asks for it. Cells go to the current region.
#pragma once

#include "cvxc/BindAnalysis2/joinedCellIndex.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

struct pathCell;

// A use as a key: the occurrence's creation number and the path, compared step by step.
struct boundFunctorKey {
  std::uint32_t occurrence;
  const pathCell* path;
};
struct byOccurrenceAndPath {
  bool operator()(const boundFunctorKey& a, const boundFunctorKey& b) const;
};
using useKeys = std::set<boundFunctorKey, byOccurrenceAndPath>;

// One use: the occurrence at the bottom of the location and the path down to the part used
// (nullptr for the whole variable).
struct use {
  eTree::eVariableInfo* occurrence;
  const pathCell* path;
};

class useSet {
public:
  useSet() = default;
  bool empty() const { return !top_; }
  // The same cells: the same uses (sets with equal uses may still compare unequal).
  friend bool operator==(const useSet& a, const useSet& b) { return a.top_ == b.top_; }

  // These uses and one more.
  useSet with(eTree::eVariableInfo* occurrence, const pathCell* path) const;
  // The uses of both.
  static useSet unite(useSet first, useSet second);
  // Every use, in no particular order; one added on two paths may come twice.
  std::vector<use> gather() const;
  // The uses of `after` that `before` does not hold.
  static useSet newIn(useSet after, useSet before);
  // The uses of a set read as what it adds to an earlier one: those of the cells read, and the
  // earlier set's as well when the cells read reach it (the set extends it).
  struct usesSince {
    useKeys added;
    bool extends = false;
  };
  using knownTest = std::function<bool(const boundFunctorKey&)>;
  // The same, where `knownBefore` tells the uses `before` holds: when `after` extends `before`,
  // only the cells made since are read. `knownAfter` gets what was read.
  static useSet newIn(useSet after, useSet before, const knownTest& knownBefore, usesSince& knownAfter);

private:
  // A use (occurrence set) in front of `next`, or a join (occurrence nullptr) of `next` and `other`.
  struct cell {
    use used;
    const cell* next;
    const cell* other;
  };

public:
  // The uses of the set asked last, kept for the next: one that extends it or an earlier set asked
  // (the uses two alternatives start from) is read as the cells made since.
  class index {
  public:
    const index& of(useSet set) {
      cells_.moveTo(set.top_);
      return *this;
    }
    bool holds(useSet set) const { return cells_.holds(set.top_); }
    bool contains(const boundFunctorKey& key) const { return cells_.contains(key); }
    // Every use held, once.
    useKeys keys() const;

  private:
    struct traits {
      static bool isEntry(const cell& c) { return c.used.occurrence != nullptr; }
      static boundFunctorKey keyOf(const cell& c);
    };
    joinedCellIndex<cell, std::map<boundFunctorKey, std::uint32_t, byOccurrenceAndPath>, traits> cells_;
  };

private:
  explicit useSet(const cell* top) : top_(top) {}
  // Visits every cell reachable from the top once.
  template <class Receiver> void eachCell(Receiver&& receiver) const;

  const cell* top_ = nullptr;
};

} // namespace cvx::compiler::bindAnalysis2
