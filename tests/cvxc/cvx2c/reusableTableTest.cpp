// The tables a unit's generation empties for every scope: emptying forgets every entry, growing
// keeps every entry, and a name is told apart by the number beside it.
#include "cvxc/Support/reusableTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::cvx2c {
namespace {

TEST(ReusableTable, EmptyingForgetsEveryEntryAndGrowingKeepsThem) {
  std::vector<int> objects(3000);
  reusablePointerSet<const int*> table;
  // Each round grows the table further than the one before; after it is emptied, nothing of the
  // round before is found and every key is new again.
  for (std::size_t round : {10, 100, 3000}) {
    SCOPED_TRACE(round);
    table.clear();
    for (std::size_t i = 0; i < round; ++i) EXPECT_FALSE(table.contains(&objects[i]));
    for (std::size_t i = 0; i < round; ++i) EXPECT_TRUE(table.insert(&objects[i]));
    for (std::size_t i = 0; i < round; ++i) EXPECT_FALSE(table.insert(&objects[i]));
    EXPECT_EQ(table.size(), round);
    for (std::size_t i = round; i < objects.size(); ++i) EXPECT_FALSE(table.contains(&objects[i]));
  }
}

// Both name tables: the one that keeps copies of its names and the one that keeps views of them.
template <class Counts> class NameCounts : public ::testing::Test {};
using nameTables = ::testing::Types<reusableNameCounts, reusableNameViewCounts>;
TYPED_TEST_SUITE(NameCounts, nameTables);

TYPED_TEST(NameCounts, NamesAreCountedPerNumber) {
  TypeParam counts;
  struct {
    std::u16string name;
    std::uint32_t number;
    unsigned before;
  } const steps[] = {
      {u"put", 1, 0}, {u"put", 1, 1}, {u"put", 0, 0}, {u"pu", 1, 0}, {u"put", 1, 2}, {u"", 0, 0}, {u"", 0, 1},
  };
  for (const auto& step : steps)
    EXPECT_EQ(counts.findOrAdd({step.name, step.number})++, step.before)
        << std::string(step.name.begin(), step.name.end()) << "/" << step.number;
  // One name with many numbers: some of them share a slot's neighbourhood, and each is its own.
  for (std::uint32_t number = 2; number < 500; ++number)
    EXPECT_EQ(counts.findOrAdd({u"put", number})++, 0u) << number;
  counts.clear();
  EXPECT_EQ(counts.findOrAdd({u"put", 1}), 0u); // a new scope counts from the start
}

} // namespace
} // namespace cvx::compiler::cvx2c
