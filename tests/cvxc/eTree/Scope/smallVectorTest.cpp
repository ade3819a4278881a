// The small vector of look-up results: inline storage up to four elements, growth, copies, moves
// filtering and erasing that keep element lifetimes right.
#include "cvxc/eTree/Scope/smallVector.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cvx::compiler::eTree {
namespace {

// The fifth push is the one that leaves the inline storage, and the elements must arrive in the
// new block with their values and order intact.
TEST(smallVector, StaysInlineUpToFourElements) {
  smallVector<int> v;
  for (int i = 0; i < 4; ++i) v.push_back(i);
  EXPECT_TRUE(v.isInline());
  v.push_back(4);
  EXPECT_FALSE(v.isInline());
  ASSERT_EQ(v.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], i);
}

TEST(smallVector, CopiesMovesAndFiltersOwningElements) {
  // Counts up to 4 stay inline and 9 does not, so copy, move and filter run on both kinds of
  // storage.
  for (int count : {0, 3, 4, 9}) {
    smallVector<std::shared_ptr<int>> v;
    auto probe = std::make_shared<int>(7);
    for (int i = 0; i < count; ++i) v.push_back(i % 2 ? probe : std::make_shared<int>(i));
    smallVector<std::shared_ptr<int>> copy = v;
    EXPECT_EQ(copy.size(), v.size());
    smallVector<std::shared_ptr<int>> moved = std::move(copy);
    EXPECT_EQ(moved.size(), static_cast<std::size_t>(count));
    // A moved-from vector must be empty, also when its elements were inline and had to be moved
    // one by one.
    EXPECT_TRUE(copy.empty());
    moved.filter([&](const std::shared_ptr<int>& p) { return p != probe; });
    // The probe sits at the odd indices, so the even ones remain: 5 of 9, 2 of 4, none of 0.
    EXPECT_EQ(moved.size(), static_cast<std::size_t>((count + 1) / 2));
    for (const auto& p : moved) EXPECT_NE(p, probe);
    v = moved;
    EXPECT_EQ(v.size(), moved.size());
    EXPECT_EQ(probe.use_count(), 1); // every copy of it was destroyed by the filter or the assignment
  }
}

TEST(smallVector, EraseKeepsTheOrderOfTheRest) {
  struct eraseCase {
    int count;
    int at;
    std::string left;
  };
  // Element i is the letter 'a' + i, so count 4 without index 2 leaves "abd". The rows cover the
  // first, middle and last position, inline and beyond four elements.
  const eraseCase cases[] = {{1, 0, ""},    {4, 0, "bcd"},   {4, 2, "abd"},
                             {4, 3, "abc"}, {6, 4, "abcdf"}, {6, 1, "acdef"}};
  for (const eraseCase& c : cases) {
    smallVector<std::shared_ptr<char>> v;
    auto erased = std::make_shared<char>('a' + c.at);
    for (int i = 0; i < c.count; ++i) v.push_back(i == c.at ? erased : std::make_shared<char>('a' + i));
    v.erase(v.begin() + c.at);
    std::string left;
    for (const auto& p : v) left += *p;
    EXPECT_EQ(left, c.left) << c.count << " erase " << c.at;
    EXPECT_EQ(erased.use_count(), 1) << c.count << " erase " << c.at; // the erased copy is destroyed
  }
}

TEST(smallVector, PushOfOwnElementSurvivesGrowth) {
  smallVector<std::string> v{"a", "b", "c", "d"};
  // The argument refers to an element in the full inline storage. The growth must not move or
  // destroy it before the new element is made from it.
  v.push_back(v[0]);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[4], "a");
}

} // namespace
} // namespace cvx::compiler::eTree
