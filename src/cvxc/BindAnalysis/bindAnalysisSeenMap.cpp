// Persistent AVL trees of seen variables, ordered by the names' texts, and the merge rule of
// binding states. Insertion and deletion copy the path to the changed node only. Union and
// differences split one tree at the other's root and join the halves again, so a subtree that
// both operands share is returned or dropped whole: the walks of a clause keep deriving maps from
// one another, and their joins cost only what the maps do not share.

#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>

namespace cvx::compiler::bindAnalysisSeenMap {

using namespace eTree;

namespace {

// The order of the texts, character by character (a prefix first), in one pass: the names are
// terminated texts, and measuring both before comparing cost more than the comparison. Two
// distinct texts of the same characters order the first after the second, as they always have.
int compareNames(eSymbol a, eSymbol b) {
  if (a == b) return 0;
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a < *b ? -1 : 1;
}

std::uint32_t height(const seenNode* n) {
  return n ? n->height : 0;
}

std::uint32_t size(const seenNode* n) {
  return n ? n->size : 0;
}

seen mapOf(const seenNode* root) {
  return seen{root, size(root)};
}

const seenNode* make(eSymbol name, const eBindingState* state, const seenNode* left, const seenNode* right) {
  return currentRegion().make<seenNode>(seenNode{
      name, state, left, right, 1 + std::max(height(left), height(right)), 1 + size(left) + size(right)});
}

// A node over two subtrees whose heights differ by at most two, rebalanced. A rotation makes its
// nodes straight from the parts, without first making the unbalanced node it stands for.
const seenNode* balance(eSymbol name, const eBindingState* state, const seenNode* left,
                        const seenNode* right) {
  if (height(left) > height(right) + 1) {
    if (height(left->left) < height(left->right)) {
      const seenNode* inner = left->right;
      return make(inner->name, inner->state, make(left->name, left->state, left->left, inner->left),
                  make(name, state, inner->right, right));
    }
    return make(left->name, left->state, left->left, make(name, state, left->right, right));
  }
  if (height(right) > height(left) + 1) {
    if (height(right->right) < height(right->left)) {
      const seenNode* inner = right->left;
      return make(inner->name, inner->state, make(name, state, left, inner->left),
                  make(right->name, right->state, inner->right, right->right));
    }
    return make(right->name, right->state, make(name, state, left, right->left), right->right);
  }
  return make(name, state, left, right);
}

// Inserts the name; an existing entry gets combine(its state) and `added` stays false.
template <class Combine>
const seenNode* insertWith(const seenNode* n, eSymbol name, const eBindingState* state, Combine&& combine,
                           bool& added) {
  if (!n) {
    added = true;
    return make(name, state, nullptr, nullptr);
  }
  const int order = compareNames(name, n->name);
  if (order == 0) return make(n->name, combine(n->state), n->left, n->right);
  if (order < 0)
    return balance(n->name, n->state, insertWith(n->left, name, state, combine, added), n->right);
  return balance(n->name, n->state, n->left, insertWith(n->right, name, state, combine, added));
}

// The tree with the name's node made anew over the same subtrees; the name is in the tree.
const seenNode* replaceState(const seenNode* n, eSymbol name, const eBindingState* state) {
  const int order = compareNames(name, n->name);
  if (order == 0) return make(n->name, state, n->left, n->right);
  if (order < 0) return make(n->name, n->state, replaceState(n->left, name, state), n->right);
  return make(n->name, n->state, n->left, replaceState(n->right, name, state));
}

const seenNode* removeSmallest(const seenNode* n, const seenNode*& smallest) {
  if (!n->left) {
    smallest = n;
    return n->right;
  }
  return balance(n->name, n->state, removeSmallest(n->left, smallest), n->right);
}

const seenNode* removeName(const seenNode* n, eSymbol name) {
  const int order = compareNames(name, n->name);
  if (order < 0) return balance(n->name, n->state, removeName(n->left, name), n->right);
  if (order > 0) return balance(n->name, n->state, n->left, removeName(n->right, name));
  if (!n->right) return n->left;
  const seenNode* smallest = nullptr;
  const seenNode* right = removeSmallest(n->right, smallest);
  return balance(smallest->name, smallest->state, n->left, right);
}

// A tree of the left entries, the given one and the right entries, every name of `left` before
// the name and every name of `right` after it; the path down the taller side is copied.
const seenNode* join(const seenNode* left, eSymbol name, const eBindingState* state, const seenNode* right) {
  if (height(left) > height(right) + 1)
    return balance(left->name, left->state, left->left, join(left->right, name, state, right));
  if (height(right) > height(left) + 1)
    return balance(right->name, right->state, join(left, name, state, right->left), right->right);
  return make(name, state, left, right);
}

// Two trees, every name of the first before every name of the second, as one.
const seenNode* concatenate(const seenNode* left, const seenNode* right) {
  if (!left) return right;
  if (!right) return left;
  const seenNode* smallest = nullptr;
  const seenNode* rest = removeSmallest(right, smallest);
  return join(left, smallest->name, smallest->state, rest);
}

struct splitTree {
  const seenNode* before;
  const eBindingState* state; // the name's state; nullptr when the tree lacks it
  const seenNode* after;
};

// The entries before the name, its state and the entries after it; at the root the subtrees are
// given back as they are.
splitTree split(const seenNode* n, eSymbol name) {
  if (!n) return {nullptr, nullptr, nullptr};
  const int order = compareNames(name, n->name);
  if (order == 0) return {n->left, n->state, n->right};
  if (order < 0) {
    const splitTree inLeft = split(n->left, name);
    return {inLeft.before, inLeft.state, join(inLeft.after, n->name, n->state, n->right)};
  }
  const splitTree inRight = split(n->right, name);
  return {join(n->left, n->name, n->state, inRight.before), inRight.state, inRight.after};
}

// Every entry of both trees; a name in both gets _unifyBindingState(state in first, in second).
const seenNode* unite(const seenNode* first, const seenNode* second) {
  if (first == second || !second) return first;
  if (!first) return second;
  const splitTree parts = split(first, second->name);
  const seenNode* left = unite(parts.before, second->left);
  const seenNode* right = unite(parts.after, second->right);
  const eBindingState* state = !parts.state || parts.state == second->state
                                   ? second->state
                                   : _unifyBindingState(parts.state, second->state);
  if (left == second->left && right == second->right && state == second->state) return second;
  // Maps derived from one another mostly keep the root: the first's node may be the result.
  if (first->name == second->name && left == first->left && right == first->right && state == first->state)
    return first;
  return join(left, second->name, state, right);
}

// The entries of the first tree whose names the second lacks.
const seenNode* subtract(const seenNode* first, const seenNode* second) {
  if (first == second || !first) return nullptr;
  if (!second) return first;
  const splitTree parts = split(first, second->name);
  return concatenate(subtract(parts.before, second->left), subtract(parts.after, second->right));
}

// Two functors are the same when they have one name, one arity and, where both are resolved,
// one declaration.
bool sameFunctor(const eBindingState::compoundbs& a, const eBindingState::compoundbs& b) {
  if (a.functor->name.symbol != b.functor->name.symbol || a.components.size() != b.components.size())
    return false;
  const eMemberDeclaration* da = a.functor->info ? a.functor->info->_tryGetMemberDeclaration() : nullptr;
  const eMemberDeclaration* db = b.functor->info ? b.functor->info->_tryGetMemberDeclaration() : nullptr;
  return !da || !db || da->info == db->info;
}

const eBindingState* boundAtCursorOf(const eBindingState* state) {
  return mkBindingState::boundbs(eBaseInfo::_new(eTools::_getCursor_eBindingState(state)));
}

} // namespace

const eBindingState* _tryLookUp(seen map, eSymbol name) {
  for (const seenNode* n = map.root; n;) {
    const int order = compareNames(name, n->name);
    if (order == 0) return n->state;
    n = order < 0 ? n->left : n->right;
  }
  return nullptr;
}

seen _insert(seen map, eSymbol name, const eBindingState* state) {
  bool added = false;
  const seenNode* root = insertWith(
      map.root, name, state, [&](const eBindingState* old) { return _unifyBindingState(state, old); }, added);
  return seen{root, map.count + (added ? 1u : 0u)};
}

seen _replace(seen map, eSymbol name, const eBindingState* state) {
  const eBindingState* old = _tryLookUp(map, name);
  if (!old) return _insert(map, name, state);
  return _replacePresent(map, name, old, state);
}

seen _replacePresent(seen map, eSymbol name, const eBindingState* old, const eBindingState* state) {
  if (old == state) return map;
  return seen{replaceState(map.root, name, state), map.count};
}

std::optional<std::pair<seen, const eBindingState*>> _tryRemoveBinding(seen map, eSymbol name) {
  const eBindingState* state = _tryLookUp(map, name);
  if (!state) return std::nullopt;
  return std::pair{seen{removeName(map.root, name), map.count - 1}, state};
}

seen _union(seen first, seen second) {
  return mapOf(unite(first.root, second.root));
}

seen _union(seen first, seen second, seen third) {
  return _union(first, _union(second, third));
}

seen _diff(seen first, seen second) {
  return mapOf(subtract(first.root, second.root));
}

seen _calcUnknown(seen first, seen second) {
  if (first == second) return empty;
  return mapOf(unite(subtract(first.root, second.root), subtract(second.root, first.root)));
}

std::vector<eSymbol> _calcNewVariables(seen before, seen after) {
  std::vector<eSymbol> names;
  forEach(_diff(after, before), [&](eSymbol name, const eBindingState*) { names.push_back(name); });
  return names;
}

const eBindingState* _unifyBindingState(const eBindingState* a, const eBindingState* b) {
  using K = eBindingState::Kind;
  const K ka = static_cast<K>(a->kind);
  const K kb = static_cast<K>(b->kind);
  // A bound or free state is its kind and its cursor only: the state itself stands for a copy.
  if (ka == K::boundbs) return a;
  if (kb == K::boundbs) return b;
  if (ka == K::freebs) return kb == K::freebs ? a : boundAtCursorOf(a);
  if (kb == K::freebs) return boundAtCursorOf(a);
  const auto& ca = as<eBindingState::compoundbs>(a);
  const auto& cb = as<eBindingState::compoundbs>(b);
  if (!sameFunctor(ca, cb)) return boundAtCursorOf(a);
  return mkBindingState::compoundbs(b->info, ca.functor,
                                    _unifyBindingState_list(ca.components, cb.components));
}

eList<eBindingState> _unifyBindingState_list(eList<eBindingState> first, eList<eBindingState> second) {
  if (first.size() != second.size())
    messageMgr::internalError(basicTypes::_createPredefinedCursor(),
                              u"unifyBindingState_list: Mismatched lists: ", first.size(), u" and ",
                              second.size(), u" states");
  std::vector<const eBindingState*> merged;
  merged.reserve(first.size());
  for (std::uint32_t i = 0; i < first.size(); ++i) merged.push_back(_unifyBindingState(first[i], second[i]));
  return mkList<eBindingState>(std::span<const eBindingState* const>(merged));
}

} // namespace cvx::compiler::bindAnalysisSeenMap
