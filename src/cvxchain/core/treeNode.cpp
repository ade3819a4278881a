// Node blocks of the B+trees and key comparison.
#include "cvxchain/core/treeNode.h"

#include "cvxchain/core/chainError.h"

#include <cstring>

namespace cvx::chain {

nodeLayout layoutFor(const engineTraits& traits, std::uint8_t place, std::uint32_t keySlot,
                     std::uint32_t order) {
  std::uint32_t units = keySlot;
  if (place == memoryPlace)
    units = (keySlot + traits.memoryKeyRound - 1) / traits.memoryKeyRound * traits.memoryKeyRound;
  return {keySlot, units, traits.unitSize, order};
}

unitString cutKey(const unitString& key, std::uint32_t keySlot) {
  unitString cut(keySlot, 0);
  for (std::uint32_t i = 0; i + 1 < keySlot && i < key.size() && key[i] != 0; ++i) cut[i] = key[i];
  return cut;
}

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

int compareRawItem(const std::uint8_t* item, const nodeLayout& layout, const unitString& key,
                   std::int32_t ref, bool withRefs) {
  const std::uint8_t* units = item + 8;
  const std::size_t n = std::min<std::size_t>(layout.keySlot, key.size());
  // The last unit of a slot is always the end, whatever the block holds there.
  const std::size_t plain = std::min<std::size_t>(n, layout.keySlot - 1);
  auto compareUnits = [&](auto unitAt) {
    for (std::size_t i = 0; i < plain; ++i) {
      const char16_t a = unitAt(i);
      if (a != key[i]) return a < key[i] ? -1 : 1;
      if (a == 0) return 0;
    }
    return plain < n && key[plain] != 0 ? -1 : 0;
  };
  const int c =
      layout.unitSize == 2
          ? compareUnits([units](std::size_t i) { return char16_t(units[2 * i] | (units[2 * i + 1] << 8)); })
          : compareUnits([units](std::size_t i) { return char16_t(units[i]); });
  if (c != 0 || !withRefs) return c;
  auto stored = static_cast<std::int32_t>(wordOf(item));
  return stored < ref ? -1 : stored > ref ? 1 : 0;
}

void encodeItem(const treeItem& item, const nodeLayout& layout, std::uint8_t* at) {
  encodeItem(item.ref, item.rightChild, item.key, layout, at);
}

void encodeItem(std::int32_t ref, std::uint32_t rightChild, const unitString& key, const nodeLayout& layout,
                std::uint8_t* at) {
  std::memset(at, 0, layout.itemSize());
  putWord(at, static_cast<std::uint32_t>(ref));
  putWord(at + 4, rightChild);
  const std::size_t n = std::min<std::size_t>(layout.keySlot, key.size());
  if (layout.unitSize == 2) {
    for (std::size_t k = 0; k < n; ++k) {
      at[8 + 2 * k] = static_cast<std::uint8_t>(key[k]);
      at[9 + 2 * k] = static_cast<std::uint8_t>(key[k] >> 8);
    }
  } else {
    for (std::size_t k = 0; k < n; ++k) at[8 + k] = static_cast<std::uint8_t>(key[k]);
  }
}

treeNode decodeNode(const std::uint8_t* bytes, const nodeLayout& layout) {
  treeNode node;
  node.firstChild = wordOf(bytes);
  std::uint32_t count = wordOf(bytes + 4);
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
    item.key[layout.keySlot - 1] = 0;
  }
  return node;
}

void encodeNode(const treeNode& node, const nodeLayout& layout, std::uint8_t* bytes) {
  if (node.items.size() > 2 * layout.order) raise(invalidRefVal);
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
