// Persistent AVL trees of seen variables, ordered by the names' texts, with the names set since
// in a short list of cells in front, and the merge rule of binding states. Insertion and deletion copy the
// path to the changed node only. Union and differences split one tree at the other's root and join the halves
// again, so a subtree that both operands share is returned or dropped whole: the walks of a clause keep
// deriving maps from one another, and their joins cost only what the maps do not share.

#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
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
  return seen{root, nullptr, size(root)};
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

namespace {

// The recent names a map keeps in front of its tree at most: look-ups read them one by one.
constexpr std::uint32_t recentLimit = 16;

const seenNode* treeLookUp(const seenNode* n, eSymbol name) {
  while (n) {
    const int order = compareNames(name, n->name);
    if (order == 0) return n;
    n = order < 0 ? n->left : n->right;
  }
  return nullptr;
}

// The tree with the name's state set to `state`: a name there keeps the shape of the tree, an
// absent one is added.
const seenNode* setInTree(const seenNode* root, eSymbol name, const eBindingState* state) {
  if (const seenNode* there = treeLookUp(root, name))
    return there->state == state ? root : replaceState(root, name, state);
  bool added = false;
  return insertWith(
      root, name, state, [&](const eBindingState*) { return state; }, added);
}

// The tree of `root` with the cells from `cell` on set in it, oldest first. Every cell keeps the
// tree it ends, so that a map asked again, or a map it extends, sets none of them twice. (A cell
// belongs to maps of one tree only: maps are extended by cells in front of their own.)
const seenNode* treeOf(const seenNode* root, const seenCell* cell) {
  const seenCell* unset[recentLimit];
  std::uint32_t count = 0;
  const seenNode* tree = root;
  for (const seenCell* c = cell; c; c = c->next) {
    if (c->tree) {
      tree = c->tree;
      break;
    }
    unset[count++] = c;
  }
  for (std::uint32_t k = count; k-- > 0;) {
    tree = setInTree(tree, unset[k]->name, unset[k]->state);
    unset[k]->tree = tree;
  }
  return tree;
}

// The map with the name set to `state` in front; `count` names after it. A full list of recent
// names goes into the tree first.
seen withRecent(seen map, eSymbol name, const eBindingState* state, std::uint32_t count) {
  if (map.recent && map.recent->length >= recentLimit)
    map = seen{treeOf(map.root, map.recent), nullptr, map.count};
  const std::uint32_t length = map.recent ? map.recent->length + 1 : 1;
  const seenCell* cell =
      currentRegion().make<seenCell>(seenCell{name, state, map.recent, length, count, nullptr});
  return seen{map.root, cell, count};
}

using recentNames = smallVector<eSymbol, 2 * recentLimit>;

// The names in the cells that one of two maps of one tree has and the other lacks, each once, and
// the first cell both share (nullptr when they share none): every other name of either map is in
// both with one state.
const seenCell* unsharedNames(seen first, seen second, recentNames& names) {
  const auto note = [&](const seenCell* c) {
    if (std::find(names.begin(), names.end(), c->name) == names.end()) names.push_back(c->name);
  };
  const seenCell* a = first.recent;
  const seenCell* b = second.recent;
  std::uint32_t la = a ? a->length : 0, lb = b ? b->length : 0;
  for (; la > lb; --la, a = a->next) note(a);
  for (; lb > la; --lb, b = b->next) note(b);
  for (; a != b; a = a->next, b = b->next) note(a), note(b);
  return a;
}

// The union of two maps of one tree: only the names in the cells that one has and the other lacks
// can differ, and each gets the state the union of the trees would give it.
seen uniteRecent(seen first, seen second) {
  recentNames names;
  const seenCell* a = unsharedNames(first, second, names);
  smallVector<const eBindingState*, 2 * recentLimit> states;
  bool asSecond = true, asFirst = true;
  for (eSymbol name : names) {
    const eBindingState* inFirst = _tryLookUp(first, name);
    const eBindingState* inSecond = _tryLookUp(second, name);
    const eBindingState* state = !inFirst              ? inSecond
                                 : !inSecond           ? inFirst
                                 : inFirst == inSecond ? inSecond
                                                       : _unifyBindingState(inFirst, inSecond);
    asSecond = asSecond && state == inSecond;
    asFirst = asFirst && state == inFirst;
    states.push_back(state);
  }
  if (asSecond) return second;
  if (asFirst) return first;
  seen result{first.root, a, a ? a->count : size(first.root)};
  for (std::size_t k = 0; k < names.size(); ++k) {
    const eBindingState* old = _tryLookUp(result, names[k]);
    if (old != states[k]) result = withRecent(result, names[k], states[k], result.count + (old ? 0u : 1u));
  }
  return result;
}

// The symmetric difference of two maps of one tree, as recent names over no tree: the tree's
// names are in both maps, so only the names in the cells they do not share can be in exactly one.
// Branches that meet mostly differ in a few names, and the result then stays out of any tree.
seen symmetricDifferenceRecent(seen first, seen second) {
  recentNames names;
  unsharedNames(first, second, names);
  seen result = empty;
  for (eSymbol name : names) {
    const eBindingState* inFirst = _tryLookUp(first, name);
    const eBindingState* inSecond = _tryLookUp(second, name);
    if (inFirst && inSecond) continue;
    result = withRecent(result, name, inFirst ? inFirst : inSecond, result.count + 1);
  }
  return result;
}

} // namespace

const seenNode* _tree(seen map) {
  return treeOf(map.root, map.recent);
}

const eBindingState* _tryLookUp(seen map, eSymbol name) {
  for (const seenCell* c = map.recent; c; c = c->next)
    if (c->name == name) return c->state;
  const seenNode* n = treeLookUp(map.root, name);
  return n ? n->state : nullptr;
}

seen _insert(seen map, eSymbol name, const eBindingState* state) {
  const eBindingState* old = _tryLookUp(map, name);
  if (!old) return withRecent(map, name, state, map.count + 1);
  return withRecent(map, name, _unifyBindingState(state, old), map.count);
}

seen _replace(seen map, eSymbol name, const eBindingState* state) {
  const eBindingState* old = _tryLookUp(map, name);
  if (!old) return _insert(map, name, state);
  return _replacePresent(map, name, old, state);
}

seen _replacePresent(seen map, eSymbol name, const eBindingState* old, const eBindingState* state) {
  if (old == state) return map;
  return withRecent(map, name, state, map.count);
}

std::optional<std::pair<seen, const eBindingState*>> _tryRemoveBinding(seen map, eSymbol name) {
  const eBindingState* state = _tryLookUp(map, name);
  if (!state) return std::nullopt;
  return std::pair{seen{removeName(_tree(map), name), nullptr, map.count - 1}, state};
}

seen _unionOfDifferent(seen first, seen second) {
  if (first.root == second.root) return uniteRecent(first, second);
  return mapOf(unite(_tree(first), _tree(second)));
}

seen _union(seen first, seen second, seen third) {
  return _union(first, _union(second, third));
}

seen _diff(seen first, seen second) {
  if (first == second) return empty;
  return mapOf(subtract(_tree(first), _tree(second)));
}

seen _calcUnknown(seen first, seen second) {
  if (first == second) return empty;
  if (first.root == second.root) return symmetricDifferenceRecent(first, second);
  const seenNode* a = _tree(first);
  const seenNode* b = _tree(second);
  return mapOf(unite(subtract(a, b), subtract(b, a)));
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
  for (std::uint32_t i = 0; i < first.size(); ++i) {
    // States as deep as a long list's: each level on the deep stack.
    const eBindingState* unified = nullptr;
    deepStack::call([&] { unified = _unifyBindingState(first[i], second[i]); });
    merged.push_back(unified);
  }
  return mkList<eBindingState>(std::span<const eBindingState* const>(merged));
}

} // namespace cvx::compiler::bindAnalysisSeenMap
