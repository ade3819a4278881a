// Node blocks of the B+trees and key comparison.
#include "cvxchain/core/treeNode.h"

#include "cvxchain/core/chainError.h"

#include <bit>
#include <cstring>

namespace cvx::chain {

// Turns tree nodes into block bytes and back, and orders their items. A block holds the first
// child, the item count and then the items, each with a ref, a right child and a key slot of fixed
// length. The nodeLayout made here gives the encoding and decoding functions their sizes, so a
// block must be read with the layout it was written with.
nodeLayout layoutFor(const engineTraits& traits, std::uint8_t place, std::uint32_t keySlot,
                     std::uint32_t order) {
  std::uint32_t units = keySlot;
  if (place == memoryPlace)
    units = (keySlot + traits.memoryKeyRound - 1) / traits.memoryKeyRound * traits.memoryKeyRound;
  return {keySlot, units, traits.unitSize, order};
}

unitString cutKey(const unitString& key, std::uint32_t keySlot) {
  unitString cut;
  cutKeyInto(key, keySlot, cut);
  return cut;
}

void cutKeyInto(const unitString& key, std::uint32_t keySlot, unitString& cut) {
  // One unit is kept for the closing zero: slot 4 turns abcde into abc and a zero. The test for 0
  // stops keySlot - 1 from wrapping.
  const std::size_t most = keySlot > 0 ? std::min<std::size_t>(key.size(), keySlot - 1) : 0;
  std::size_t n = 0;
  while (n < most && key[n] != 0) ++n;
  cut.assign(key.data(), n);
  cut.resize(keySlot, 0);
}

// Compares unit values up to a shared zero. Keys should be padded as cutKey does: bare ab and abc
// compare equal, while with zeros abc is greater.
int compareKeys(const unitString& a, const unitString& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int compareItem(const treeItem& item, const unitString& key, std::int32_t ref, bool withRefs) {
  int c = compareKeys(item.key, key);
  if (c != 0 || !withRefs) return c;
  return item.ref < ref ? -1 : item.ref > ref ? 1 : 0;
}

void encodeItem(const treeItem& item, const nodeLayout& layout, std::uint8_t* at) {
  encodeItem(item.ref, item.rightChild, item.key, layout, at);
}

void encodeItem(std::int32_t ref, std::uint32_t rightChild, std::u16string_view key, const nodeLayout& layout,
                std::uint8_t* at) {
  putWord(at, static_cast<std::uint32_t>(ref));
  putWord(at + 4, rightChild);
  const std::size_t n = std::min<std::size_t>(layout.keySlot, key.size());
  std::uint8_t* slot = at + 8;
  if (layout.unitSize == 1) {
    for (std::size_t k = 0; k < n; ++k) slot[k] = static_cast<std::uint8_t>(key[k]);
  } else if constexpr (std::endian::native == std::endian::little) {
    // Accelerate the common host: units are stored as they lie in memory.
    std::memcpy(slot, key.data(), 2 * n);
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      slot[2 * k] = static_cast<std::uint8_t>(key[k]);
      slot[2 * k + 1] = static_cast<std::uint8_t>(key[k] >> 8);
    }
  }
  // Clears the rest of the slot and any rounding after it, so no bytes of an earlier item remain.
  std::memset(slot + layout.unitSize * n, 0, layout.itemSize() - 8 - layout.unitSize * n);
}

// Encodes a search key as cutKey and encodeItem would, but through a view instead of a cut copy.
// keySlot must be at least 1.
void encodeProbe(std::int32_t ref, const unitString& key, const nodeLayout& layout, std::uint8_t* at) {
  const std::size_t most = std::min<std::size_t>(key.size(), layout.keySlot - 1);
  std::size_t n = 0;
  while (n < most && key[n] != 0) ++n;
  encodeItem(ref, 0, std::u16string_view(key.data(), n), layout, at);
}

treeNode decodeNode(const std::uint8_t* bytes, const nodeLayout& layout) {
  treeNode node;
  node.firstChild = wordOf(bytes);
  std::uint32_t count = wordOf(bytes + 4);
  // Checked before the resize, so a damaged count neither allocates a huge array nor reads past
  // the node; order 10 allows 20 items.
  if (count > 2 * layout.order) raise(invalidRefVal);
  node.items.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes + 8 + i * layout.itemSize();
    treeItem& item = node.items[i];
    item.ref = static_cast<std::int32_t>(wordOf(at));
    item.rightChild = wordOf(at + 4);
    item.key.assign(layout.keySlot, 0);
    for (std::uint32_t k = 0; k < layout.keySlot; ++k)
      item.key[k] =
          layout.unitSize == 2 ? char16_t(at[8 + 2 * k] | (at[9 + 2 * k] << 8)) : char16_t(at[8 + k]);
    // Ensures an end for compareKeys and keyCurrent even when the stored slot is full.
    item.key[layout.keySlot - 1] = 0;
  }
  return node;
}

void encodeNode(const treeNode& node, const nodeLayout& layout, std::uint8_t* bytes) {
  if (node.items.size() > 2 * layout.order) raise(invalidRefVal);
  // The loop writes only the units a key has, so unused item places and key tails get their zeros
  // here.
  std::memset(bytes, 0, layout.nodeSize());
  putWord(bytes, node.firstChild);
  putWord(bytes + 4, static_cast<std::uint32_t>(node.items.size()));
  for (std::size_t i = 0; i < node.items.size(); ++i) {
    std::uint8_t* at = bytes + 8 + i * layout.itemSize();
    const treeItem& item = node.items[i];
    putWord(at, static_cast<std::uint32_t>(item.ref));
    putWord(at + 4, item.rightChild);
    for (std::uint32_t k = 0; k < layout.keySlot && k < item.key.size(); ++k) {
      if (layout.unitSize == 2) {
        at[8 + 2 * k] = static_cast<std::uint8_t>(item.key[k]);
        at[9 + 2 * k] = static_cast<std::uint8_t>(item.key[k] >> 8);
      } else {
        at[8 + k] = static_cast<std::uint8_t>(item.key[k]);
      }
    }
  }
}

} // namespace cvx::chain
