// The variables that binding analysis has seen in a clause, each with its binding state: look-up,
// insertion, removal, union, difference and symmetric difference of persistent maps, and the
// merge rule for two binding states of one variable. Every operation returns a new map and leaves
// its arguments as they were; new nodes go to the current region.
//
// A name set in a map goes first to a short list of recent names in front of the tree (one cell,
// newest first), and into the tree only when the list is full or an operation needs the tree:
// most clauses bind their variables one after another and end before that, and their maps are
// joined mostly with maps they extend by a few recent names.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler::bindAnalysisSeenMap {

using eTree::eBindingState;
using eTree::eSymbol;

struct seenNode {
  eSymbol name;
  const eBindingState* state;
  const seenNode* left;
  const seenNode* right;
  std::uint32_t height;
  std::uint32_t size; // entries in this subtree
};

// A name set since the tree, in front of the cells set before it. A name may stand in several
// cells: the newest holds its state.
struct seenCell {
  eSymbol name;
  const eBindingState* state;
  const seenCell* next;
  std::uint32_t length; // cells from this one to the tree
  std::uint32_t count;  // names of the map this cell ends
  // The tree with this cell and those after it set, once a tree was asked for.
  mutable const seenNode* tree;
};

// The map's entries as one tree (the recent names set in it).
const seenNode* _tree(seen map);

// The state of the name; nullptr when the map does not hold it.
const eBindingState* _tryLookUp(seen map, eSymbol name);
// Adds the name; a name already there gets _unifyBindingState(state, its old state).
seen _insert(seen map, eSymbol name, const eBindingState* state);
// The map with the name's state set to `state` (the name added when absent): the shape of the tree
// stays as it was, so that maps derived from one another keep sharing their roots and unions of
// them are taken along the changed paths only.
seen _replace(seen map, eSymbol name, const eBindingState* state);
// The same for a name the map holds with the state `old` (the caller has looked it up already).
seen _replacePresent(seen map, eSymbol name, const eBindingState* old, const eBindingState* state);
// The map without the name and the state it had; nothing when the name is absent.
std::optional<std::pair<seen, const eBindingState*>> _tryRemoveBinding(seen map, eSymbol name);
// Every name of both; a name in both gets _unifyBindingState(state in first, state in second).
// The union, the difference and the symmetric difference take time in proportion to the parts in
// which the two maps differ: subtrees that both maps share are taken over without a visit.
// Most unions the walk asks for have an operand that is empty or equal to the other: those are
// answered inline, and the rest by _unionOfDifferent.
seen _unionOfDifferent(seen first, seen second);
inline seen _union(seen first, seen second) {
  if (first == second || (!second.root && !second.recent)) return first;
  if (!first.root && !first.recent) return second;
  return _unionOfDifferent(first, second);
}
seen _union(seen first, seen second, seen third);
// The entries of the first whose names the second does not hold.
seen _diff(seen first, seen second);
// The entries whose names are in exactly one of the maps; for two maps of one tree, taken over
// their recent names alone.
seen _calcUnknown(seen first, seen second);
// The names that `after` holds and `before` does not, in name order: the variables that a goal
// bound, given the maps before and after it.
std::vector<eSymbol> _calcNewVariables(seen before, seen after);

// Bound absorbs everything, two free states stay free, free and compound give bound, two
// compounds of the same functor merge component by component; the result carries the cursor of
// the first unless the table says otherwise.
const eBindingState* _unifyBindingState(const eBindingState* first, const eBindingState* second);
eTree::eList<eBindingState> _unifyBindingState_list(eTree::eList<eBindingState> first,
                                                    eTree::eList<eBindingState> second);

// Every entry in name order.
template <class Receiver> void forEach(seen map, Receiver&& receiver) {
  std::vector<const seenNode*> pending;
  const seenNode* node = _tree(map);
  while (node || !pending.empty()) {
    for (; node; node = node->left) pending.push_back(node);
    node = pending.back();
    pending.pop_back();
    receiver(node->name, node->state);
    node = node->right;
  }
}

} // namespace cvx::compiler::bindAnalysisSeenMap
