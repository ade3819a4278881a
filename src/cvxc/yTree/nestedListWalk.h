// A walk over a list of tree items in which some items are conditionals holding a then-list and
// an else-list of the same items, nested without bound in the source text. The lists still to be
// walked are kept on a stack of their own, never on the call stack. Used by the checker and the
// tree tools for conditional units and conditional blocks.
#pragma once

#include "cvxcgen/parser/yTreeBuilder_interface.h"

#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler::yTree {

// Visits every item in text order: an item, then (when `branches(item)` gives its then- and
// else-lists) the then-items, the else-items, and then what follows the item. `visit(item)`
// returns true to end the walk. Returns whether a visit ended it.
template <typename Item, typename Branches, typename Visit>
bool walkNestedLists(yList<Item> items, Branches branches, Visit visit) {
  std::vector<yList<Item>> pending{items};
  while (!pending.empty()) {
    yList<Item>& top = pending.back();
    if (top.empty()) {
      pending.pop_back();
      continue;
    }
    const Item* item = top.front();
    top = top.rest();
    if (visit(item)) return true;
    if (std::optional<std::pair<yList<Item>, yList<Item>>> both = branches(item)) {
      pending.push_back(both->second);
      pending.push_back(both->first);
    }
  }
  return false;
}

} // namespace cvx::compiler::yTree
