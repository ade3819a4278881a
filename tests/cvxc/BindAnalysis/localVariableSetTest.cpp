// The local variable sets of phase 10 against an ordered set: sets grown from one set (as the
// alternatives of a disjunction are) with numbers in the word held in place, in the blocks beyond
// it and far beyond it, asked for every number and intersected both ways.
#include "cvxc/BindAnalysis2/localVariableSet.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {
namespace {

using numbers = std::vector<std::uint32_t>;

struct grown {
  localVariableSet set;
  std::set<std::uint32_t> model;
};

grown grow(grown from, const numbers& added) {
  for (std::uint32_t n : added) {
    from.set = from.set.with(n);
    from.model.insert(n);
  }
  return from;
}

numbers range(std::uint32_t first, std::uint32_t last, std::uint32_t step) {
  numbers out;
  for (std::uint32_t n = first; n < last; n += step) out.push_back(n);
  return out;
}

// Every number the set holds, asked up to `limit`.
std::set<std::uint32_t> held(const localVariableSet& set, std::uint32_t limit) {
  std::set<std::uint32_t> out;
  for (std::uint32_t n = 0; n < limit; ++n)
    if (set.contains(n)) out.insert(n);
  return out;
}

struct setCase {
  const char* name;
  numbers base, first, second;
};

TEST(localVariableSetTest, sets_grown_from_one_set_hold_and_intersect_as_sets_do) {
  const std::vector<setCase> cases = {
      {"empty", {}, {}, {}},
      {"in the word only", range(0, 20, 1), range(20, 40, 2), range(21, 64, 3)},
      {"the word's last bit and the first block's first", {62}, {63}, {63, 64}},
      {"blocks only", range(64, 300, 5), range(300, 700, 3), range(301, 700, 2)},
      {"across the word and blocks", range(0, 200, 7), range(1, 1000, 11), range(2, 1000, 13)},
      {"far numbers, one side only", range(0, 64, 1), range(100000, 100300, 1), {}},
      {"shared numbers added again", range(0, 500, 4), range(0, 500, 8), range(0, 500, 12)},
  };
  for (const setCase& c : cases) {
    SCOPED_TRACE(c.name);
    const grown base = grow({}, c.base);
    const grown first = grow(base, c.first);
    const grown second = grow(base, c.second);
    EXPECT_EQ(held(base.set, 101000), base.model);
    EXPECT_EQ(held(first.set, 101000), first.model);
    EXPECT_EQ(held(second.set, 101000), second.model);
    std::set<std::uint32_t> common;
    for (std::uint32_t n : first.model)
      if (second.model.count(n)) common.insert(n);
    EXPECT_EQ(held(localVariableSet::intersect(first.set, second.set), 101000), common);
    EXPECT_EQ(held(localVariableSet::intersect(second.set, first.set), 101000), common);
    EXPECT_EQ(held(localVariableSet::intersect(first.set, base.set), 101000), base.model);
  }
}

TEST(localVariableSetTest, a_number_held_already_and_a_set_intersected_with_itself_leave_it_equal) {
  const grown base = grow({}, range(0, 400, 3));
  EXPECT_EQ(base.set.with(3), base.set);
  EXPECT_EQ(base.set.with(300), base.set);
  EXPECT_FALSE(base.set.with(4) == base.set);
  EXPECT_FALSE(base.set.with(301) == base.set);
  EXPECT_EQ(localVariableSet::intersect(base.set, base.set), base.set);
}

} // namespace
} // namespace cvx::compiler::bindAnalysis2
