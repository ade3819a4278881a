// The triple hash table: duplicates, wildcard look-ups, bucket order of iteration and values.
#include "cvxcgen/backend/ravaveTable.h"

#include "cvxcgen/backend/backendError.h"

#include <gtest/gtest.h>

namespace cvx::cgen {
namespace {

using values = std::vector<uint32_t>;

TEST(RavaveTable, InsertLookupIterateAndClear) {
  auto table = ravaveTable_t::RAVAVE_create(4);
  table->insert(5, 1, 100);
  table->insert(1, 1, 101); // same bucket as 5, later in the chain
  table->insert(5, 2, 102);
  table->insert(5, 1, 100); // present: ignored
  table->insert(5, 103);    // key2 -1
  table->insert(2, 7, 104);
  EXPECT_EQ(table->lookup(5, 1), values({100}));
  EXPECT_EQ(table->lookup(5), values({100, 102, 103}));
  EXPECT_EQ(table->lookup(5, ravaveTable_t::anyKey2), values({100, 102, 103}));
  EXPECT_EQ(table->lookup(9), values());
  EXPECT_EQ(table->allValues(), values({100, 101, 102, 103, 104}));

  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
  uint32_t key, key2, value;
  table->iteratorReset();
  while (table->iteratorNext(key, key2, value)) seen.emplace_back(key, key2, value);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::make_tuple(5u, 1u, 100u));
  EXPECT_EQ(seen[3], std::make_tuple(5u, ravaveTable_t::anyKey2, 103u));
  EXPECT_EQ(seen[4], std::make_tuple(2u, 7u, 104u));
  EXPECT_FALSE(table->iteratorNext(key, key2, value)); // stays at the end

  table->clear();
  EXPECT_EQ(table->allValues(), values());
  EXPECT_FALSE(table->iteratorNext(key, key2, value));
  EXPECT_THROW(ravaveTable_t::RAVAVE_create(0), backendError);
}

} // namespace
} // namespace cvx::cgen
