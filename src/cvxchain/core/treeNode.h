// B+tree nodes as the operations see them: {firstChild, items} decoded from a node block
// {u32 firstChild, u32 itemCount, 2n items {i32 ref, u32 rightChild, key slot}}. Keys are held as
// k' units, cut and NUL-terminated; they compare unit by unit as unsigned numbers.
#pragma once

#include "cvxchain/core/database.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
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
// The same into a buffer that is kept (no allocation once it has grown).
void cutKeyInto(const unitString& key, std::uint32_t keySlot, unitString& cut);
int compareKeys(const unitString& a, const unitString& b);
// Compares an item with a (key, ref) pair; refs count only when `withRefs`.
int compareItem(const treeItem& item, const unitString& key, std::int32_t ref, bool withRefs);

namespace rawKeys {

// Eight bytes of a block as a little-endian number.
inline std::uint64_t word64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, 8);
  } else {
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

template <std::uint32_t unitSize> inline std::uint32_t unitAt(const std::uint8_t* slot, std::uint32_t i) {
  return unitSize == 2 ? std::uint32_t(slot[2 * i] | (slot[2 * i + 1] << 8)) : slot[i];
}

} // namespace rawKeys

// Compares an item as it lies in a node block with a probe item made by encodeProbe (its key cut to
// the slot, padded with zeros), keys first and then, when `withRefs`, refs. The stored slot's last
// unit counts as the end whatever the block holds there.
template <std::uint32_t unitSize>
[[gnu::always_inline]] inline int compareRawItems(const std::uint8_t* item, const std::uint8_t* probe,
                                                  std::uint32_t keySlot, bool withRefs) {
  using namespace rawKeys;
  // Accelerate the comparison a word at a time: the first unit where the two differ, unless the
  // probe's key ended before it (its lowest zero unit, found exactly by the borrow trick).
  constexpr std::uint64_t ones = unitSize == 2 ? 0x0001000100010001ull : 0x0101010101010101ull;
  constexpr std::uint64_t highs = ones << (8 * unitSize - 1);
  constexpr std::uint32_t perWord = 8 / unitSize;
  const std::uint8_t* a = item + 8;
  const std::uint8_t* b = probe + 8;
  const std::uint32_t units = keySlot - 1;
  int result = 0;
  std::uint32_t i = 0;
  for (; i + perWord <= units; i += perWord) {
    const std::uint64_t x = word64(a + i * unitSize), y = word64(b + i * unitSize);
    const std::uint64_t ended = (y - ones) & ~y & highs;
    const std::uint64_t differ = x ^ y;
    if (!ended && !differ) continue;
    const std::uint32_t d = differ ? std::uint32_t(std::countr_zero(differ)) / (8 * unitSize) : perWord;
    const std::uint32_t z = ended ? std::uint32_t(std::countr_zero(ended)) / (8 * unitSize) : perWord;
    if (d <= z && d < perWord) result = unitAt<unitSize>(a, i + d) < unitAt<unitSize>(b, i + d) ? -1 : 1;
    i = units; // decided (equal when the probe ended first)
    break;
  }
  for (; i < units; ++i) {
    const std::uint32_t x = unitAt<unitSize>(a, i), y = unitAt<unitSize>(b, i);
    if (x != y) {
      result = x < y ? -1 : 1;
      break;
    }
    if (x == 0) break;
  }
  if (result != 0 || !withRefs) return result;
  const auto stored = static_cast<std::int32_t>(wordOf(item)),
             wanted = static_cast<std::int32_t>(wordOf(probe));
  return stored < wanted ? -1 : stored > wanted ? 1 : 0;
}

// The probe item of (key, ref): the key cut to the slot as cutKey does, no right subtree.
void encodeProbe(std::int32_t ref, const unitString& key, const nodeLayout& layout, std::uint8_t* at);
void encodeItem(const treeItem& item, const nodeLayout& layout, std::uint8_t* at);
void encodeItem(std::int32_t ref, std::uint32_t rightChild, std::u16string_view key, const nodeLayout& layout,
                std::uint8_t* at);

treeNode decodeNode(const std::uint8_t* bytes, const nodeLayout& layout);
void encodeNode(const treeNode& node, const nodeLayout& layout, std::uint8_t* bytes);

} // namespace cvx::chain
