// Persistent balanced trees of (key, value) entries for the analysis values of the second bind
// analysis: every operation returns a new tree and leaves its arguments as they were, so the
// alternatives of a disjunction start from one value and their results are joined. Union and
// intersection split one tree at the other's root and join the halves, so that subtrees both
// share are taken whole. Nodes go to the current region; keys and values must need no
// destruction. An insert that changes nothing answers the tree it was given (values compare with
// ==), and the other operations keep the subtrees they leave unchanged, so that the trees of
// alternatives stay shared and later joins of them are taken whole.
#pragma once

#include "cvxc/eTree/eRegion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

// Less is a function object comparing two keys.
template <class Key, class Value, class Less> class persistentTree {
public:
  struct node {
    Key key;
    Value value;
    const node* left;
    const node* right;
    std::uint32_t height;
  };

  persistentTree() = default;
  bool empty() const { return !root_; }
  friend bool operator==(const persistentTree& a, const persistentTree& b) { return a.root_ == b.root_; }

  const Value* find(const Key& key) const {
    for (const node* n = root_; n;) {
      if (Less{}(key, n->key))
        n = n->left;
      else if (Less{}(n->key, key))
        n = n->right;
      else
        return &n->value;
    }
    return nullptr;
  }

  // The tree with the entry; an existing one of the key gets combine(its value, value).
  template <class Combine>
  persistentTree insert(const Key& key, const Value& value, Combine&& combine) const {
    return persistentTree(insertNode(root_, key, value, combine));
  }

  // Every entry of both; a key in both gets combine(value in first, value in second).
  template <class Combine>
  static persistentTree unite(persistentTree first, persistentTree second, Combine&& combine) {
    return persistentTree(uniteNodes(first.root_, second.root_, combine));
  }

  // The entries of the first whose keys the second holds too.
  static persistentTree intersect(persistentTree first, persistentTree second) {
    return intersect(first, second, [](const Value& a, const Value&) { return a; });
  }
  // The keys both hold; each gets combine(value in first, value in second).
  template <class Combine>
  static persistentTree intersect(persistentTree first, persistentTree second, Combine&& combine) {
    return persistentTree(intersectNodes(first.root_, second.root_, combine));
  }

  // Hands every entry of `first` that `second` lacks or holds with another value to `receiver`.
  // Subtrees both share are skipped whole, so a tree grown from another is read as what it adds.
  template <class Receiver>
  static void eachDifference(persistentTree first, persistentTree second, Receiver&& receiver) {
    differenceNodes(first.root_, second.root_, receiver);
  }

  // Every entry in key order.
  template <class Receiver> void forEach(Receiver&& receiver) const {
    std::vector<const node*> pending;
    const node* n = root_;
    while (n || !pending.empty()) {
      for (; n; n = n->left) pending.push_back(n);
      n = pending.back();
      pending.pop_back();
      receiver(n->key, n->value);
      n = n->right;
    }
  }

private:
  explicit persistentTree(const node* root) : root_(root) {}

  struct split {
    const node* before;
    const Value* found;
    const node* after;
  };

  static std::uint32_t height(const node* n) { return n ? n->height : 0; }
  static const node* make(const Key& key, const Value& value, const node* left, const node* right) {
    return eTree::currentRegion().make<node>(
        node{key, value, left, right, 1 + std::max(height(left), height(right))});
  }
  static const node* rotateRight(const node* n) {
    const node* l = n->left;
    return make(l->key, l->value, l->left, make(n->key, n->value, l->right, n->right));
  }
  static const node* rotateLeft(const node* n) {
    const node* r = n->right;
    return make(r->key, r->value, make(n->key, n->value, n->left, r->left), r->right);
  }
  static const node* balance(const Key& key, const Value& value, const node* left, const node* right) {
    if (height(left) > height(right) + 1) {
      if (height(left->left) < height(left->right)) left = rotateLeft(left);
      return rotateRight(make(key, value, left, right));
    }
    if (height(right) > height(left) + 1) {
      if (height(right->right) < height(right->left)) right = rotateRight(right);
      return rotateLeft(make(key, value, left, right));
    }
    return make(key, value, left, right);
  }
  static const node* join(const node* left, const Key& key, const Value& value, const node* right) {
    if (height(left) > height(right) + 1)
      return balance(left->key, left->value, left->left, join(left->right, key, value, right));
    if (height(right) > height(left) + 1)
      return balance(right->key, right->value, join(left, key, value, right->left), right->right);
    return make(key, value, left, right);
  }
  // Copies the path down to the key only, and nothing when the entry is there already as it
  // would be made.
  template <class Combine>
  static const node* insertNode(const node* n, const Key& key, const Value& value, Combine& combine) {
    if (!n) return make(key, value, nullptr, nullptr);
    if (Less{}(key, n->key)) {
      const node* left = insertNode(n->left, key, value, combine);
      return left == n->left ? n : balance(n->key, n->value, left, n->right);
    }
    if (Less{}(n->key, key)) {
      const node* right = insertNode(n->right, key, value, combine);
      return right == n->right ? n : balance(n->key, n->value, n->left, right);
    }
    const Value combined = combine(n->value, value);
    return combined == n->value ? n : make(n->key, combined, n->left, n->right);
  }
  static const node* removeSmallest(const node* n, const node*& smallest) {
    if (!n->left) {
      smallest = n;
      return n->right;
    }
    return balance(n->key, n->value, removeSmallest(n->left, smallest), n->right);
  }
  static const node* concatenate(const node* left, const node* right) {
    if (!left) return right;
    if (!right) return left;
    const node* smallest = nullptr;
    const node* rest = removeSmallest(right, smallest);
    return join(left, smallest->key, smallest->value, rest);
  }
  static split splitAt(const node* n, const Key& key) {
    if (!n) return {nullptr, nullptr, nullptr};
    if (Less{}(key, n->key)) {
      const split inLeft = splitAt(n->left, key);
      if (inLeft.after == n->left) return {nullptr, nullptr, n}; // every key of n is after it
      return {inLeft.before, inLeft.found, join(inLeft.after, n->key, n->value, n->right)};
    }
    if (Less{}(n->key, key)) {
      const split inRight = splitAt(n->right, key);
      if (inRight.before == n->right) return {n, nullptr, nullptr}; // every key of n is before it
      return {join(n->left, n->key, n->value, inRight.before), inRight.found, inRight.after};
    }
    return {n->left, &n->value, n->right};
  }
  static bool sameKey(const node* a, const node* b) {
    return !Less{}(a->key, b->key) && !Less{}(b->key, a->key);
  }
  // The node of `key` over these children: `n` itself when it is that already.
  static const node* rejoin(const node* n, const node* left, const Value& value, const node* right) {
    if (left == n->left && right == n->right && value == n->value) return n;
    return join(left, n->key, value, right);
  }
  template <class Combine>
  static const node* uniteNodes(const node* first, const node* second, Combine& combine) {
    if (first == second || !second) return first;
    if (!first) return second;
    // Trees grown from one tree mostly keep its root: no split is needed then.
    if (sameKey(first, second)) {
      const node* left = uniteNodes(first->left, second->left, combine);
      const node* right = uniteNodes(first->right, second->right, combine);
      const Value value = combine(first->value, second->value);
      if (left == second->left && right == second->right && value == second->value) return second;
      return rejoin(first, left, value, right);
    }
    const split parts = splitAt(first, second->key);
    const node* left = uniteNodes(parts.before, second->left, combine);
    const node* right = uniteNodes(parts.after, second->right, combine);
    return join(left, second->key, parts.found ? combine(*parts.found, second->value) : second->value, right);
  }
  template <class Receiver>
  static void differenceNodes(const node* first, const node* second, Receiver& receiver) {
    if (first == second || !first) return;
    if (!second) {
      persistentTree(first).forEach(receiver);
      return;
    }
    if (sameKey(first, second)) {
      differenceNodes(first->left, second->left, receiver);
      if (!(first->value == second->value)) receiver(first->key, first->value);
      differenceNodes(first->right, second->right, receiver);
      return;
    }
    const split parts = splitAt(second, first->key);
    differenceNodes(first->left, parts.before, receiver);
    if (!parts.found || !(*parts.found == first->value)) receiver(first->key, first->value);
    differenceNodes(first->right, parts.after, receiver);
  }
  // A subtree both share is its own intersection: combine must give back a value with itself.
  template <class Combine>
  static const node* intersectNodes(const node* first, const node* second, Combine& combine) {
    if (first == second || !first) return first;
    if (!second) return nullptr;
    if (sameKey(first, second))
      return rejoin(first, intersectNodes(first->left, second->left, combine),
                    combine(first->value, second->value),
                    intersectNodes(first->right, second->right, combine));
    const split parts = splitAt(first, second->key);
    const node* left = intersectNodes(parts.before, second->left, combine);
    const node* right = intersectNodes(parts.after, second->right, combine);
    return parts.found ? join(left, second->key, combine(*parts.found, second->value), right)
                       : concatenate(left, right);
  }

  const node* root_ = nullptr;
};

} // namespace cvx::compiler::bindAnalysis2
