// Rectangle arithmetic: the edge cases of touching, apart and inverted rectangles, and client
// rectangles from window flags with metrics that differ per index.
#include "cvxgui/core/rectangles.h"

#include <gtest/gtest.h>
#include <map>

namespace cvx::gui {
namespace {

TEST(Rectangles, Arithmetic) {
  EXPECT_EQ(offsetRect({1, 2, 3, 4}, 10, -1), (rectangle{11, 1, 13, 3}));
  EXPECT_EQ(inflateRect({10, 10, 20, 20}, 2, -3), (rectangle{8, 13, 22, 17}));
  EXPECT_EQ(unionRect({0, 5, 10, 10}, {-3, 7, 4, 12}), (rectangle{-3, 5, 10, 12}));
  struct row {
    rectangle a, b, intersection;
  };
  const row rows[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}}, // touching at a corner
      {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}},      // apart
      {{11, 0, 20, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}},      {{0, 0, 10, 10}, {0, 11, 10, 20}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {5, -5, 15, 5}, {5, 0, 10, 5}},
  };
  for (const auto& r : rows) EXPECT_EQ(intersectRect(r.a, r.b), r.intersection);
  EXPECT_TRUE(pointInside({0, 0, 10, 10}, {10, 10})); // right and bottom edges count
  EXPECT_TRUE(pointInside({0, 0, 10, 10}, {0, 0}));
  EXPECT_FALSE(pointInside({0, 0, 10, 10}, {11, 5}));
  EXPECT_FALSE(pointInside({0, 0, 10, 10}, {5, -1}));
  EXPECT_FALSE(isEmptyRect({5, 5, 2, 8})); // right < left is not empty
  EXPECT_TRUE(isEmptyRect({1, 1, 1, 9}));
  EXPECT_TRUE(isEmptyRect({1, 4, 7, 4}));
}

TEST(Rectangles, ClientFromFlags) {
  // Metrics: border 1 x 2, dialog frame 3 x 6, sizing frame 4 x 5, caption 23, menu 19.
  const std::map<std::int32_t, std::int32_t> metrics{{5, 1},  {6, 2},  {7, 3},  {8, 6},
                                                     {32, 4}, {33, 5}, {4, 23}, {15, 19}};
  auto metric = [&](std::int32_t index) { return metrics.at(index); };
  struct row {
    const char* what;
    std::vector<std::uint32_t> flags;
    bool menu;
    rectangle client;
  };
  const row rows[] = {
      {"no flags: a border of 1", {}, false, {1, 1, 99, 99}},
      {"a dialog frame without caption grows by 1", {3}, false, {4, 7, 96, 93}},
      {"a sizing border with caption: metrics unchanged", {2, 9}, false, {4, 5 + 22, 96, 95}},
      {"a sizing border without caption shrinks by 1", {2}, false, {3, 4, 97, 96}},
      {"a later flag overrides an earlier border", {2, 1, 9}, true, {1, 2 + 22 + 19, 99, 98}},
      {"unknown flags are ignored", {77, 10}, false, {1, 1, 99, 99}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(clientFromFlags(r.flags, r.menu, {0, 0, 100, 100}, metric), r.client) << r.what;
}

} // namespace
} // namespace cvx::gui
