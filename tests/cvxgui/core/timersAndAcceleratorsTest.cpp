// Timer ids and blocks, and accelerator keys both ways.
#include "cvxgui/core/acceleratorKeys.h"
#include "cvxgui/core/timerTable.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

// Adds a timer under the next free id and returns that id. The native id is made 5 higher, so that
// a test can tell the two apart.
std::uint32_t start(timerTable& t, std::uint32_t window = 1) {
  std::uint32_t id = t.nextId();
  t.add({id, window, id + 5});
  return id;
}

// The next id is one above the largest in the table. Removing 901 frees it for reuse, but removing
// 900 while 901 is still there leaves a gap that is not filled, so 902 follows.
TEST(TimerTable, IdsFrom900AndReuseOfTheLargest) {
  timerTable t;
  EXPECT_EQ(start(t), 900u);
  EXPECT_EQ(start(t), 901u);
  ASSERT_TRUE(t.remove(901));
  EXPECT_EQ(start(t), 901u);
  auto removed = t.remove(900);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->nativeId, 905u);
  EXPECT_EQ(start(t), 902u);
  EXPECT_FALSE(t.remove(900));
  EXPECT_FALSE(t.remove(0));
}

TEST(TimerTable, WholeIdsAreCompared) {
  timerTable t;
  // 66436 and 900 agree in their low 16 bits, so only a comparison of the full 32 bits tells these
  // entries apart.
  t.add({900 + 65536, 3, 7});
  t.add({900, 4, 8});
  auto high = t.remove(900 + 65536);
  ASSERT_TRUE(high);
  EXPECT_EQ(high->window, 3u);
  EXPECT_EQ(t.remove(900)->window, 4u);
  t.add({UINT32_MAX, 1, 1});
  EXPECT_EQ(t.nextId(), 0u); // no id left above the largest
}

TEST(TimerTable, A1025thTimerOpensASecondBlock) {
  timerTable t;
  std::vector<std::uint32_t> ids;
  // A block holds 1024 timers, so the last of these needs a second one.
  for (int i = 0; i < 1025; ++i) ids.push_back(start(t));
  EXPECT_EQ(t.blockCount(), 2u);
  EXPECT_EQ(ids.back(), 900u + 1024u);
  for (std::uint32_t id : ids) EXPECT_TRUE(t.remove(id)) << id;
  // With no entries left, numbering starts again at 900.
  EXPECT_EQ(t.nextId(), 900u);
}

// Program modifiers are 1 shift, 2 control and 4 alt; native flags are 4, 8 and 16 for the same
// keys, plus 1 for a virtual key.
TEST(Accelerators, KeysBothWays) {
  struct row {
    accelerator program;
    nativeAccelerator native;
    // Differs from program where the conversion loses or adds something: key 309 implies control,
    // so modifier 0 reads back as 2, and command 0x12345 is cut to 16 bits, 0x2345.
    accelerator readBack;
  };
  const row rows[] = {
      {{0x10070, 2, 100}, {9, 0x70, 100}, {0x10070, 2, 100}},
      {{301, 0, 1}, {1, 0x26, 1}, {301, 0, 1}},
      {{307, 1, 2}, {5, 0x24, 2}, {307, 1, 2}},
      {{308, 0, 3}, {1, 0x23, 3}, {308, 0, 3}},
      {{309, 0, 4}, {9, 0x24, 4}, {309, 2, 4}},
      {{310, 2, 5}, {9, 0x23, 5}, {310, 2, 5}},
      {{313, 0, 6}, {9, 0x25, 6}, {313, 2, 6}},
      {{314, 4, 7}, {25, 0x27, 7}, {314, 6, 7}},
      {{318, 0, 8}, {1, 0x2E, 8}, {318, 0, 8}},
      {{13, 0, 9}, {1, 0x0D, 9}, {13, 0, 9}}, // keys 1-47 outside the table read back too
      {{3, 0, 10}, {1, 0x03, 10}, {3, 0, 10}},
      {{0x41, 7, 0x12345}, {29, 0x41, 0x2345}, {0x41, 7, 0x2345}},
      {{311, 0, 11}, {1, 0, 11}, {0, 0, 11}}, // no key carries 311
  };
  for (const auto& r : rows) {
    EXPECT_EQ(toNativeAccelerator(r.program), r.native) << r.program.keyCode;
    EXPECT_EQ(fromNativeAccelerator(r.native), r.readBack) << r.program.keyCode;
  }
}

TEST(Accelerators, KeyMessagesTranslateOnlyWithExactlyTheirModifiers) {
  // The first two entries share key 0x70 and differ only in control, so the held keys must choose
  // between them.
  const nativeAccelerator table[] = {{9, 0x70, 100}, {1, 0x70, 101}, {17, 0x41, 102}, {1, 0, 103}};
  struct row {
    std::uint32_t message, key;
    // Uses the native bits 4, 8 and 16 without the virtual key bit. Holding 12, control and shift,
    // matches neither F1 entry.
    std::uint8_t held;
    std::optional<std::uint16_t> command;
  };
  // Only key-down messages translate, 0x100 and 0x104; key-up 0x101 and character 0x102 give no
  // command.
  const row rows[] = {
      {0x100, 0x70, 8, 100},          {0x100, 0x70, 0, 101},          {0x100, 0x70, 12, std::nullopt},
      {0x104, 0x41, 16, 102},         {0x100, 0x41, 0, std::nullopt}, {0x101, 0x70, 8, std::nullopt},
      {0x102, 0x70, 8, std::nullopt}, {0x100, 0, 0, std::nullopt}, // an entry without a key never matches
  };
  for (const auto& r : rows)
    EXPECT_EQ(acceleratorCommand(table, r.message, r.key, r.held), r.command)
        << r.message << " " << r.key << " " << int(r.held);
}

// Each entry takes 8 bytes: flags, key, command and padding, as little-endian 16-bit words. The
// last-entry flag 0x80 ends the reading and is not kept in the result.
TEST(Accelerators, ResourceTablesEndAtTheirLastEntry) {
  // Ctrl+F1 -> 100, then "a" -> 101 with the last-entry flag: the bytes a resource compiler writes.
  const std::vector<std::uint8_t> twoEntries = {0x09, 0, 0x70, 0, 100, 0, 0, 0,
                                                0x80, 0, 'a',  0, 101, 0, 0, 0};
  const std::vector<nativeAccelerator> both = {{9, 0x70, 100}, {0, 'a', 101}};
  EXPECT_EQ(acceleratorsFromResource(twoEntries), both);
  std::vector<std::uint8_t> trailing = twoEntries;
  trailing.insert(trailing.end(), {0x01, 0, 0x71, 0, 7, 0, 0, 0}); // after the last: not read
  EXPECT_EQ(acceleratorsFromResource(trailing), both);
  // 12 bytes are one entry and a half; the whole one is kept and the half dropped.
  std::vector<std::uint8_t> cut(twoEntries.begin(), twoEntries.begin() + 12); // the second is cut
  EXPECT_EQ(acceleratorsFromResource(cut), std::vector<nativeAccelerator>({{9, 0x70, 100}}));
  EXPECT_TRUE(acceleratorsFromResource({}).empty());
}

} // namespace
} // namespace cvx::gui
