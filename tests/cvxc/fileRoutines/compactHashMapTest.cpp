// The run-wide tables of claims and identities: every key keeps its own value through growth,
// also when many keys share a slot's neighbourhood, and a key never added is never found.
#include "cvxc/Support/compactHashMap.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

// Three hashes for all keys: every key probes through long runs of others.
struct fewHashes {
  std::size_t operator()(std::uint64_t key) const { return key % 3; }
};

TEST(CompactHashMap, KeysKeepTheirValuesThroughGrowthAndCollisions) {
  compactHashMap<std::uint64_t, std::uint32_t, fewHashes> crowded;
  compactHashMap<std::uint64_t, std::uint32_t, numberKeyHash> spread;
  // Keys that differ in their high bits only, and small ones.
  const auto keyOf = [](std::uint64_t k) { return k % 2 == 0 ? k << 40 : k; };
  constexpr std::uint64_t keys = 1000;
  for (std::uint64_t k = 1; k <= keys; ++k) {
    bool added = false;
    crowded.findOrAdd(keyOf(k), &added) = static_cast<std::uint32_t>(k);
    EXPECT_TRUE(added) << k;
    spread.findOrAdd(keyOf(k)) = static_cast<std::uint32_t>(k);
  }
  EXPECT_EQ(crowded.size(), keys);
  for (std::uint64_t k = 1; k <= keys; ++k) {
    ASSERT_NE(crowded.find(keyOf(k)), nullptr) << k;
    EXPECT_EQ(*crowded.find(keyOf(k)), k);
    ASSERT_NE(spread.find(keyOf(k)), nullptr) << k;
    EXPECT_EQ(*spread.find(keyOf(k)), k);
    bool added = true;
    EXPECT_EQ(crowded.findOrAdd(keyOf(k), &added), k);
    EXPECT_FALSE(added);
  }
  for (std::uint64_t k = keys + 1; k <= 2 * keys; ++k) {
    EXPECT_FALSE(crowded.contains(keyOf(k))) << k;
    EXPECT_FALSE(spread.contains(keyOf(k))) << k;
  }
  EXPECT_FALSE(crowded.contains(0));
  EXPECT_EQ(crowded.size(), keys);
}

// A table reserved for some keys, filled to them and past them (growing from a count that is no
// power of two), over few hashes so that runs of keys wrap from the last slot to the first.
TEST(CompactHashMap, AReservedTableKeepsEveryKeyUpToAndPastItsReservation) {
  for (const std::uint64_t reserved :
       {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{100}, std::uint64_t{999}}) {
    SCOPED_TRACE(reserved);
    compactHashMap<std::uint64_t, std::uint64_t, fewHashes> table;
    table.reserve(reserved);
    table.reserve(reserved / 2); // a smaller reservation keeps the room
    for (std::uint64_t k = 1; k <= 2 * reserved; ++k) {
      table.findOrAdd(k << 32) = k;
      if (k == reserved || k == 2 * reserved) {
        for (std::uint64_t j = 1; j <= k; ++j) {
          ASSERT_NE(table.find(j << 32), nullptr) << j;
          EXPECT_EQ(*table.find(j << 32), j);
        }
        EXPECT_FALSE(table.contains((k + 1) << 32));
        EXPECT_EQ(table.size(), k);
      }
    }
  }
}

TEST(CompactHashMap, AnEmptyTableFindsNothingAndASetTellsNewKeys) {
  compactHashSet<std::uint64_t, numberKeyHash> set;
  EXPECT_FALSE(set.contains(0));
  const std::uint64_t keys[] = {0, 0, ~std::uint64_t{0}};
  const bool added[] = {true, false, true};
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    bool isNew = !added[k];
    set.findOrAdd(keys[k], &isNew);
    EXPECT_EQ(isNew, added[k]) << k;
  }
  EXPECT_TRUE(set.contains(0));
  EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace cvx::compiler
