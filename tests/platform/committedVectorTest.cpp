// Committed growth of a vector: below and above the size where its pages are committed, the
// vector gets the room asked for and keeps its elements in order, move-only ones included.
#include "platform/committedVector.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace cvx::platform {
namespace {

TEST(committedVectorTest, growthKeepsTheElementsInOrderAndGivesTheRoomAsked) {
  const std::size_t largeCount = committedVectorBytes / sizeof(std::unique_ptr<int>);
  const struct {
    std::size_t held;
    std::size_t capacity;
  } cases[] = {{0, 16}, {5, 16}, {1000, 2000}, {0, 2 * largeCount}, {largeCount / 2 + 3, 4 * largeCount}};
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<int>> list;
    for (std::size_t i = 0; i < c.held; ++i) list.push_back(std::make_unique<int>(static_cast<int>(i)));
    reserveCommitted(list, c.capacity);
    EXPECT_GE(list.capacity(), c.capacity) << c.held;
    ASSERT_EQ(list.size(), c.held);
    for (std::size_t i = 0; i < c.held; ++i) ASSERT_EQ(*list[i], static_cast<int>(i)) << c.held;
    const auto* room = list.data();
    while (list.size() < c.capacity) list.push_back(nullptr); // no moving within the room asked
    EXPECT_EQ(list.data(), room) << c.held;
  }
}

} // namespace
} // namespace cvx::platform
