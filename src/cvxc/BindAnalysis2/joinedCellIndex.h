// The keys of the entries of a set of joined cells (see joinedCells.h), kept for the set asked
// last and moved to the next. The sets phase 10 asks for grow from one another: the values before
// a loop extend those before an earlier loop, and alternatives extend the values they start from.
// So the index keeps the sets it was asked for as a chain of points, each extending the one before
// by the cells logged since. A set that extends the last point is read as its cells not yet held;
// one that does not goes back to the last point it extends (the point of the values both
// alternatives started from) and reads what it adds to that point.
#pragma once

#include "cvxc/BindAnalysis2/joinedCells.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

// `Traits` tells the entries (`isEntry(cell)`) and their keys (`keyOf(cell)`); `Counts` maps a key to
// the number of held cells that give it.
template <class Cell, class Counts, class Traits> class joinedCellIndex {
public:
  using key_type = typename Counts::key_type;

  // The index of the set of cells reachable from `top`.
  void moveTo(const Cell* top) {
    if (top == points_.back().top) return;
    std::vector<const Cell*> read;
    std::unordered_set<const Cell*> met;
    readSince(top, read, met);
    // Everything reachable from a held cell is held: the set extends the last point when the
    // reading met that point's top.
    if (points_.back().top && !met.count(points_.back().top)) {
      std::size_t p = points_.size() - 1;
      while (p > 0 && !met.count(points_[p].top)) --p;
      rollBackTo(p);
      if (points_.back().top == top) return;
      read.clear();
      met.clear();
      readSince(top, read, met);
    }
    for (const Cell* c : read) {
      cells_.insert(c);
      log_.push_back(c);
      if (Traits::isEntry(*c)) ++counts_[Traits::keyOf(*c)];
    }
    pointOf_[top] = points_.size();
    points_.push_back({top, log_.size()});
  }
  // Whether the set of `top` is one of the points kept (then moving to it reads nothing).
  bool holds(const Cell* top) const {
    const auto found = pointOf_.find(top);
    return !top ||
           (found != pointOf_.end() && found->second < points_.size() && points_[found->second].top == top);
  }
  bool contains(const key_type& key) const { return counts_.count(key) > 0; }
  const Counts& keys() const { return counts_; }

private:
  struct point {
    const Cell* top;
    std::size_t logged;
  };
  // The cells reachable from `top` that are not held go to `read`, the held cells where the reading
  // stopped to `met`.
  void readSince(const Cell* top, std::vector<const Cell*>& read,
                 std::unordered_set<const Cell*>& met) const {
    walkJoinedCells(top, [&](const Cell& c) {
      if (cells_.count(&c)) {
        met.insert(&c);
        return joinedStep::stop;
      }
      read.push_back(&c);
      return Traits::isEntry(c) ? joinedStep::entry : joinedStep::join;
    });
  }
  void rollBackTo(std::size_t p) {
    while (log_.size() > points_[p].logged) {
      const Cell* c = log_.back();
      log_.pop_back();
      cells_.erase(c);
      if (Traits::isEntry(*c)) {
        const auto found = counts_.find(Traits::keyOf(*c));
        if (--found->second == 0) counts_.erase(found);
      }
    }
    for (std::size_t k = points_.size(); k-- > p + 1;) pointOf_.erase(points_[k].top);
    points_.resize(p + 1);
  }

  std::unordered_set<const Cell*> cells_;
  std::vector<const Cell*> log_;
  std::vector<point> points_{{nullptr, 0}};
  std::unordered_map<const Cell*, std::size_t> pointOf_;
  Counts counts_;
};

} // namespace cvx::compiler::bindAnalysis2
