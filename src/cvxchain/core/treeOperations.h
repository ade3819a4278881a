// The node-level work on one B+tree: reading and writing nodes, insertion with splits, deletion
// with borrowing and merging, and freeing a whole tree. The recursion follows the tree's levels,
// which are never more than maxTreeLevels (a deeper tree is refused as corrupt).
#pragma once

#include "cvxchain/core/database.h"
#include "cvxchain/core/treeNode.h"

namespace cvx::chain {

class treeOperations {
public:
  treeOperations(database& db, treeCursor& cursor);
  treeNode read(std::uint32_t pos);
  void write(std::uint32_t pos, const treeNode& node);
  std::uint32_t newNode(const treeNode& node);
  void insert(const unitString& key, std::int32_t ref);
  // `key` is cut to the tree's key slot (cutKey).
  void remove(const unitString& key, std::int32_t ref);
  void freeAll();
  const nodeLayout& layout() const { return layout_; }

private:
  // A node that split hands one item up to its parent, as it lies in a block (item size bytes); the
  // item stays in a buffer of the node's level until the parent has placed it.
  struct growth {
    bool grew = false;
    std::uint8_t* up = nullptr;
  };
  std::uint32_t newRawNode(const std::uint8_t* bytes);
  // Puts `item` at `place` of a node of `count` items that has room for one more.
  void insertWithRoom(std::uint32_t pos, std::uint32_t count, std::uint32_t place, const std::uint8_t* item,
                      std::vector<std::uint8_t>& scratch);
  // Inserts the probe item (encodeProbe) into the subtree at `pos`.
  growth insertAt(std::uint32_t pos, const std::uint8_t* probe, std::uint32_t depth);
  bool removeAt(std::uint32_t pos, const unitString& key, std::int32_t ref, std::uint32_t depth);
  bool removePredecessor(std::uint32_t pos, std::uint32_t ownerPos, std::size_t k, std::uint32_t depth);
  bool repair(std::uint32_t parentPos, std::int32_t s);
  void release(std::uint32_t pos);

  database& db_;
  treeCursor& c_;
  nodeLayout layout_;
};

} // namespace cvx::chain
