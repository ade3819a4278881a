// The persistent trees of phase 10 against an ordered map: trees grown from one tree (as the
// alternatives of a disjunction are) are united and intersected, with keys added below, among
// and above the shared ones and shared keys given new values on either side; and an insert that
// changes nothing answers the tree it was given. The difference of two trees gives the entries of
// one that the other lacks or holds with another value. An intersection may combine the values.
#include "cvxc/BindAnalysis2/persistentTree.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {
namespace {

struct byKey {
  bool operator()(std::uint32_t a, std::uint32_t b) const { return a < b; }
};
using tree = persistentTree<std::uint32_t, int, byKey>;
using model = std::map<std::uint32_t, int>;

int takeFirst(int a, int) {
  return a;
}
int takeSecond(int, int b) {
  return b;
}

model entriesOf(const tree& t) {
  model m;
  std::uint32_t last = 0;
  bool any = false;
  t.forEach([&](std::uint32_t key, int value) {
    EXPECT_TRUE(!any || key > last) << "keys out of order at " << key;
    any = true;
    last = key;
    m[key] = value;
  });
  return m;
}

// Keys from `first` below `last` by `step`.
std::vector<std::uint32_t> keys(std::uint32_t first, std::uint32_t last, std::uint32_t step) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t k = first; k < last; k += step) out.push_back(k);
  return out;
}

struct grown {
  tree t;
  model m;
};

// The tree and its model with these keys added (or set) to `value`.
grown grow(grown from, const std::vector<std::uint32_t>& added, int value) {
  for (std::uint32_t key : added) {
    from.t = from.t.insert(key, value, takeSecond);
    from.m[key] = value;
  }
  return from;
}

struct treeCase {
  const char* name;
  std::vector<std::uint32_t> base;
  std::vector<std::uint32_t> firstAdds;  // value 1 (over the base's 0)
  std::vector<std::uint32_t> secondAdds; // value 2
};

const std::vector<treeCase> treeCases = {
    {"both empty", {}, {}, {}},
    {"nothing added", keys(10, 200, 3), {}, {}},
    {"first grows above, second below", keys(100, 300, 2), keys(400, 460, 1), keys(0, 60, 1)},
    {"both grow above, interleaved", keys(0, 200, 2), keys(301, 400, 2), keys(300, 400, 2)},
    {"both grow above, same keys", keys(0, 128, 1), keys(500, 540, 1), keys(500, 540, 1)},
    {"growth among the shared keys", keys(0, 400, 4), keys(1, 400, 8), keys(3, 400, 12)},
    {"shared keys given new values", keys(0, 300, 1), keys(0, 300, 7), keys(5, 300, 11)},
    {"one side only", keys(0, 257, 1), keys(1000, 1300, 1), {}},
    {"no shared base", {}, keys(0, 500, 3), keys(0, 500, 5)},
    {"large, growth everywhere", keys(0, 4000, 2), keys(1, 5000, 9), keys(4000, 4500, 1)},
};

TEST(persistentTreeTest, trees_grown_from_one_tree_unite_and_intersect_as_maps_do) {
  for (const treeCase& c : treeCases) {
    SCOPED_TRACE(c.name);
    const grown base = grow({}, c.base, 0);
    const grown first = grow(base, c.firstAdds, 1);
    const grown second = grow(base, c.secondAdds, 2);
    // The operations leave their arguments as they were.
    EXPECT_EQ(entriesOf(base.t), base.m);
    EXPECT_EQ(entriesOf(first.t), first.m);
    EXPECT_EQ(entriesOf(second.t), second.m);

    model keepFirst = second.m, keepSecond = first.m, common;
    for (const auto& [key, value] : first.m) keepFirst[key] = value;
    for (const auto& [key, value] : second.m) keepSecond[key] = value;
    for (const auto& [key, value] : first.m)
      if (second.m.count(key)) common[key] = value;
    EXPECT_EQ(entriesOf(tree::unite(first.t, second.t, takeFirst)), keepFirst);
    EXPECT_EQ(entriesOf(tree::unite(first.t, second.t, takeSecond)), keepSecond);
    EXPECT_EQ(entriesOf(tree::intersect(first.t, second.t)), common);
    model commonOfSecond;
    for (const auto& [key, value] : second.m)
      if (first.m.count(key)) commonOfSecond[key] = value;
    EXPECT_EQ(entriesOf(tree::intersect(second.t, first.t)), commonOfSecond);
    model inBase;
    for (const auto& [key, value] : first.m)
      if (base.m.count(key)) inBase[key] = value;
    EXPECT_EQ(entriesOf(tree::intersect(first.t, base.t)), inBase);
    // Intersected with the values of both combined.
    model combined;
    for (const auto& [key, value] : first.m)
      if (second.m.count(key)) combined[key] = value + 10 * second.m.at(key);
    EXPECT_EQ(entriesOf(tree::intersect(first.t, second.t, [](int a, int b) { return a + 10 * b; })),
              combined);
    // The entries of one tree that the other lacks or holds with another value.
    for (const auto& [from, other] : {std::pair{&first, &second}, {&first, &base}, {&base, &first}}) {
      model differing;
      for (const auto& [key, value] : from->m) {
        const auto there = other->m.find(key);
        if (there == other->m.end() || there->second != value) differing[key] = value;
      }
      model read;
      tree::eachDifference(from->t, other->t, [&](std::uint32_t key, int value) {
        EXPECT_TRUE(read.emplace(key, value).second) << "read twice: " << key;
      });
      EXPECT_EQ(read, differing);
    }
  }
}

TEST(persistentTreeTest, operations_that_change_nothing_answer_the_tree_given) {
  const grown base = grow({}, keys(0, 300, 3), 0);
  // An entry that is there already with the value the combination gives.
  EXPECT_EQ(base.t.insert(30, 0, takeSecond), base.t);
  EXPECT_EQ(base.t.insert(30, 9, takeFirst), base.t);
  EXPECT_FALSE(base.t.insert(30, 9, takeSecond) == base.t);
  EXPECT_FALSE(base.t.insert(31, 0, takeSecond) == base.t);
  // A tree united with itself or with nothing, and intersected with itself.
  EXPECT_EQ(tree::unite(base.t, base.t, takeSecond), base.t);
  EXPECT_EQ(tree::unite(base.t, tree{}, takeSecond), base.t);
  EXPECT_EQ(tree::intersect(base.t, base.t), base.t);
}

} // namespace
} // namespace cvx::compiler::bindAnalysis2
