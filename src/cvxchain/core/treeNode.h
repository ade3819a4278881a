// B+tree nodes as the operations see them: {firstChild, items} decoded from a node block
// {u32 firstChild, u32 itemCount, 2n items {i32 ref, u32 rightChild, key slot}}. Keys are held as
// k' units, cut and NUL-terminated; they compare unit by unit as unsigned numbers.
#pragma once

#include "cvxchain/core/database.h"

#include <cstdint>
#include <vector>

namespace cvx::chain {

struct treeItem {
  std::int32_t ref = 0;
  std::uint32_t rightChild = 0;
  unitString key;
};

struct treeNode {
  std::uint32_t firstChild = 0;
  std::vector<treeItem> items;
};

// The layout of a tree's nodes in one place.
struct nodeLayout {
  std::uint32_t keySlot;   // k'
  std::uint32_t slotUnits; // k'': k' or rounded up in the memory place
  std::uint32_t unitSize;
  std::uint32_t order;
  std::uint32_t itemSize() const { return 8 + unitSize * slotUnits; }
  std::uint32_t nodeSize() const { return 8 + 2 * order * itemSize(); }
};

nodeLayout layoutFor(const engineTraits& traits, std::uint8_t place, std::uint32_t keySlot,
                     std::uint32_t order);
// Cuts a key to k' units: up to the first NUL or k' units, the last one made NUL; padded with zeros.
unitString cutKey(const unitString& key, std::uint32_t keySlot);
int compareKeys(const unitString& a, const unitString& b);
// Compares an item with a (key, ref) pair; refs count only when `withRefs`.
int compareItem(const treeItem& item, const unitString& key, std::int32_t ref, bool withRefs);

// The same comparison on an item as it lies in a node block (no decoding).
int compareRawItem(const std::uint8_t* item, const nodeLayout& layout, const unitString& key,
                   std::int32_t ref, bool withRefs);
void encodeItem(const treeItem& item, const nodeLayout& layout, std::uint8_t* at);
void encodeItem(std::int32_t ref, std::uint32_t rightChild, const unitString& key, const nodeLayout& layout,
                std::uint8_t* at);

treeNode decodeNode(const std::uint8_t* bytes, const nodeLayout& layout);
void encodeNode(const treeNode& node, const nodeLayout& layout, std::uint8_t* bytes);

} // namespace cvx::chain
