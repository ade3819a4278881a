// Persistent lists of what the excessive-variable pass knows, shared between the copies made for
// sub-terms: a copy is a pointer to the newest node it sees, and nodes are only ever added in
// front. Each node carries its depth and a jump pointer, so whether a node lies on the chain of
// a given head is answered in logarithmic time; an index by key (kept in the pool) then finds
// candidates without walking the chain, which keeps very long clauses of binds linear-time.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::optimization1 {

template <class Value> struct knownNode {
  Value value;
  const knownNode* next;
  const knownNode* jump; // an ancestor; jumps of lengths 1, 3, 7, ... let a climb take log steps
  std::uint32_t depth;   // 1 for the oldest node
  std::size_t keys[2];   // the keys it is recorded under
  std::uint8_t keyCount;
  bool hasKey(std::size_t key) const { return keys[0] == key || (keyCount == 2 && keys[1] == key); }
};

template <class Value> class knownChain {
public:
  using node = knownNode<Value>;
  // A node in front of `head`, recorded under the keys.
  const node* add(const node* head, Value value, std::initializer_list<std::size_t> keys) {
    const std::uint32_t depth = head ? head->depth + 1 : 1;
    const node* jump = head;
    if (head && head->jump &&
        head->depth - head->jump->depth == head->jump->depth - depthOf(head->jump->jump))
      jump = head->jump->jump;
    node& made = nodes_.emplace_back(node{value, head, jump, depth, {}, 0});
    for (std::size_t key : keys) made.keys[made.keyCount++] = key;
    if (indexed_) {
      indexNode(&made);
    } else if (nodes_.size() > walkLimit) {
      for (const node& earlier : nodes_) indexNode(&earlier);
      indexed_ = true;
    }
    return &made;
  }
  // The nodes recorded under the key that `head` sees, newest first; `visit` returns true to stop.
  // While the pool is small the chain itself is walked: its nodes are in the same order.
  template <class Visit> const node* findNewest(const node* head, std::size_t key, Visit&& accept) const {
    if (!indexed_) {
      for (const node* n = head; n; n = n->next)
        if (n->hasKey(key) && accept(n)) return n;
      return nullptr;
    }
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
      if (isOnChain(*it, head) && accept(*it)) return *it;
    return nullptr;
  }
  // Forgets every node: for the next clause, keeping the room already taken.
  void clear() {
    nodes_.clear();
    if (indexed_) index_.clear();
    indexed_ = false;
  }
  static bool isOnChain(const node* candidate, const node* head) {
    if (!head || candidate->depth > head->depth) return false;
    while (head->depth > candidate->depth)
      head = head->jump && head->jump->depth >= candidate->depth ? head->jump : head->next;
    return head == candidate;
  }

private:
  // Up to this many nodes in the pool a look-up walks the chain; beyond, every node is indexed.
  static constexpr std::size_t walkLimit = 32;
  static std::uint32_t depthOf(const node* n) { return n ? n->depth : 0; }
  void indexNode(const node* n) {
    for (std::uint8_t k = 0; k < n->keyCount; ++k) index_[n->keys[k]].push_back(n);
  }
  std::deque<node> nodes_;
  std::unordered_map<std::size_t, std::vector<const node*>> index_;
  bool indexed_ = false;
};

// Keys consistent with the equalities the pass uses: equal locations (or equal optimisable
// terms) have equal keys. Keys are hashes, only for finding candidates; the equality decides.
std::size_t locationKey(const eTree::eLocation* location);
std::size_t optimizableTermKey(const eTree::eTerm* term);

} // namespace cvx::compiler::optimization1
