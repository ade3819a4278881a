// The use sets of phase 10: sets grown from one set (as the alternatives of a disjunction are)
// and joined hold every use once; the uses new since an earlier set count a use added again on
// another path as known; and joins nested deep, each over both sides of the one before, are read
// without walking the shared cells again.
#include "cvxc/BindAnalysis2/useSet.h"

#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "eTreeTestSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using bindAnalysis2::pathCell;
using bindAnalysis2::use;
using bindAnalysis2::useSet;

class useSetTest : public entityTest {
protected:
  eVariableInfo* occurrence(std::uint32_t column) {
    return eVariableInfo::_new(cursor{nullptr, (1u << 12) | column, (1u << 12) | (column + 1)});
  }
  const pathCell* path(std::uint32_t index) {
    return fileRegion().make<pathCell>(pathCell{{nullptr, index}, nullptr});
  }

  // The uses as (occurrence's column, path's index or 0), sorted, duplicates kept.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(const std::vector<use>& uses) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const use& u : uses)
      out.emplace_back(u.occurrence->_getCursor().start & 0xfff, u.path ? u.path->step.index : 0);
    std::sort(out.begin(), out.end());
    return out;
  }

  regionGuard guard_{fileRegion()};
};

TEST_F(useSetTest, setsGrownFromOneSetAreJoinedAndComparedAsSets) {
  eVariableInfo* o[6] = {nullptr, occurrence(1), occurrence(2), occurrence(3), occurrence(4), occurrence(5)};
  const pathCell* second = path(2);
  const useSet base = useSet().with(o[1], nullptr).with(o[2], nullptr);
  const useSet left = base.with(o[3], nullptr);
  const useSet right = base.with(o[4], nullptr).with(o[1], second);
  // The same use added on both sides: known once to newIn, while gather may give it twice.
  const useSet leftAgain = left.with(o[5], nullptr);
  const useSet rightAgain = right.with(o[5], nullptr);
  using E = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  struct row {
    const char* what;
    useSet set;
    E expected;
  };
  const row rows[] = {
      {"empty", useSet(), {}},
      {"base", base, {{1, 0}, {2, 0}}},
      {"join of both sides", useSet::unite(left, right), {{1, 0}, {1, 2}, {2, 0}, {3, 0}, {4, 0}}},
      {"join the other way", useSet::unite(right, left), {{1, 0}, {1, 2}, {2, 0}, {3, 0}, {4, 0}}},
      {"join with itself", useSet::unite(left, left), {{1, 0}, {2, 0}, {3, 0}}},
      {"join with nothing", useSet::unite(useSet(), right), {{1, 0}, {1, 2}, {2, 0}, {4, 0}}},
      {"join over a joined side",
       useSet::unite(useSet::unite(left, right), base.with(o[5], second)),
       {{1, 0}, {1, 2}, {2, 0}, {3, 0}, {4, 0}, {5, 2}}},
      {"new since the base", useSet::newIn(useSet::unite(left, right), base), {{1, 2}, {3, 0}, {4, 0}}},
      {"new since itself", useSet::newIn(right, right), {}},
      {"new since a side", useSet::newIn(useSet::unite(left, right), left), {{1, 2}, {4, 0}}},
      {"a use added on both paths is new once",
       useSet::newIn(useSet::unite(leftAgain, rightAgain), base),
       {{1, 2}, {3, 0}, {4, 0}, {5, 0}}},
      {"a use known on another path is not new", useSet::newIn(rightAgain, leftAgain), {{1, 2}, {4, 0}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(entries(r.set.gather()), r.expected);
    EXPECT_EQ(r.set.empty(), r.expected.empty());
  }
  EXPECT_EQ(entries(base.gather()), (E{{1, 0}, {2, 0}})) << "a set is left as it was";
}

// A set read as what it adds to an earlier one: only the uses the earlier set lacks are new, and
// a set that does not extend it (a chain started empty, another alternative) is read in full. The
// index of the set asked last answers the next set from the cells made since, or anew.
TEST_F(useSetTest, usesSinceAnEarlierSetComeFromTheCellsMadeSince) {
  eVariableInfo* o[5] = {nullptr, occurrence(1), occurrence(2), occurrence(3), occurrence(4)};
  const pathCell* second = path(2);
  const useSet base = useSet().with(o[1], nullptr).with(o[2], nullptr);
  const useSet part = base.with(o[3], nullptr);
  const useSet grown = part.with(o[1], second).with(o[2], nullptr);
  const useSet branch = part.with(o[4], nullptr);
  const useSet restarted = useSet().with(o[4], nullptr).with(o[2], nullptr);
  const useSet joined = useSet::unite(grown, base.with(o[4], nullptr));
  using E = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const auto distinct = [&](const useSet& set) {
    E uses = entries(set.gather());
    return static_cast<std::size_t>(std::unique(uses.begin(), uses.end()) - uses.begin());
  };
  struct row {
    const char* what;
    useSet after, before;
    E fresh;
    bool extends;
  };
  // In this order the index goes on from the set before, and anew where a set does not extend it.
  const row rows[] = {
      {"grown from the earlier set", grown, base, {{1, 2}, {3, 0}}, true},
      {"the earlier set itself", base, base, {}, true},
      {"grown from nothing", base, useSet(), {{1, 0}, {2, 0}}, true},
      {"a chain started empty", restarted, base, {{4, 0}}, false},
      {"a join over the earlier set", joined, base, {{1, 2}, {3, 0}, {4, 0}}, true},
      {"an alternative of the earlier set", base.with(o[4], nullptr), grown, {{4, 0}}, false},
      {"the earlier set again after its alternative", grown, base, {{1, 2}, {3, 0}}, true},
      {"the grown set", grown.with(o[4], nullptr), grown, {{4, 0}}, true},
      {"an alternative grown from a part of the set asked before",
       branch.with(o[1], second),
       branch,
       {{1, 2}},
       true},
  };
  useSet::index index;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const bindAnalysis2::useKeys before = index.of(r.before).keys();
    EXPECT_EQ(before.size(), distinct(r.before));
    useSet::usesSince known;
    const useSet fresh = useSet::newIn(
        r.after, r.before, [&](const bindAnalysis2::boundFunctorKey& k) { return before.count(k) > 0; },
        known);
    EXPECT_EQ(entries(fresh.gather()), r.fresh);
    EXPECT_EQ(known.extends, r.extends);
    // What was read, with the earlier set's uses when the set extends it, is every use of the set.
    bindAnalysis2::useKeys all = known.added;
    if (known.extends) all.insert(before.begin(), before.end());
    EXPECT_EQ(all.size(), distinct(r.after));
  }
}

TEST_F(useSetTest, deepJoinsOfSharedSidesAreReadOnce) {
  // Each level joins two sets grown from the one before: without shared cells read once, the
  // reading would take 2^levels steps.
  const std::uint32_t levels = 2000;
  std::vector<eVariableInfo*> occurrences;
  useSet current = useSet().with(occurrence(1), nullptr);
  for (std::uint32_t k = 0; k < levels; ++k) {
    eVariableInfo* a = occurrence(2);
    eVariableInfo* b = occurrence(3);
    current = useSet::unite(current.with(a, nullptr), current.with(b, nullptr));
  }
  for (std::uint32_t k = 0; k < 100000; ++k) current = current.with(occurrence(4), nullptr);
  EXPECT_EQ(current.gather().size(), 1 + 2 * levels + 100000);
  EXPECT_EQ(useSet::newIn(current, useSet()).gather().size(), 1 + 2 * levels + 100000);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
