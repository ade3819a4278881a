// The DDE string-handle table: one handle per name, freed slots reused, 12,288 slots at most.
#include "cvxgui/core/ddeStringTable.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::gui {
namespace {

struct counter {
  std::uint32_t next = 100;
  std::uint32_t created = 0;
  ddeStringTable::createHandle create() {
    return [this](std::string_view) {
      ++created;
      return next++;
    };
  }
};

TEST(DdeStringTable, OneHandlePerNameCaseCounts) {
  ddeStringTable table;
  counter handles;
  const auto create = handles.create();
  EXPECT_EQ(table.find("Service", create).handle, 100u);
  EXPECT_EQ(table.find("Service", create).handle, 100u);
  EXPECT_EQ(table.find("service", create).handle, 101u);
  EXPECT_EQ(table.find("", create).handle, 0u);
  EXPECT_EQ(handles.created, 2u);
  EXPECT_EQ(table.find("x", [](std::string_view) { return 0u; }).handle, 0u); // refused: not stored
  EXPECT_EQ(table.size(), 2u);
}

TEST(DdeStringTable, FreedSlotsAreReusedAndTheTableIsBounded) {
  ddeStringTable table;
  counter handles;
  const auto create = handles.create();
  for (std::size_t i = 0; i < ddeStringSlots; ++i)
    ASSERT_FALSE(table.find("n" + std::to_string(i), create).error) << i;
  const ddeStringTable::lookup full = table.find("one more", create);
  EXPECT_EQ(full.error.code, 6630);
  EXPECT_EQ(full.error.text, u"Too many string handles");
  EXPECT_EQ(table.find("n5", create).handle, 105u); // known names still resolve
  ASSERT_TRUE(table.release(105));
  EXPECT_FALSE(table.release(105));
  const ddeStringTable::lookup reused = table.find("one more", create);
  EXPECT_FALSE(reused.error);
  EXPECT_EQ(table.find("n6", create).handle, 106u); // entries after the hole stay reachable
  EXPECT_EQ(table.find("one more", create).handle, reused.handle);
  EXPECT_EQ(table.find("and another", create).error.code, 6630); // the hole was the only room
  EXPECT_EQ(table.takeAll().size(), ddeStringSlots);
  EXPECT_EQ(table.size(), 0u);
}

} // namespace
} // namespace cvx::gui
