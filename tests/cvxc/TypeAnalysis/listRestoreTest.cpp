// What the search keeps to take a step back: a list changed at its front, its back and in
// between goes back exactly to what it was, and what is kept grows with the change, not with the
// list. The same for lists of settled runs, whose places all move when pieces behind them go.
#include "cvxc/TypeAnalysis/listRestore.h"

#include "cvxc/TypeAnalysis/settledRuns.h"

#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>

namespace cvx::compiler::typeConstraintIsle::testing {
namespace {

// Checks that a restore taken between an earlier and a later list turns the later one back into
// the earlier one, and that it holds no more than it needs. Plain numbers go through
// listRestore::restoreOf and apply, run lists through the pair of the same names in settledRuns.
// The last test joins the two: sharedRuns tells restoreOf about blocks both lists carry, and a
// counting comparison limits the work left. A list restore is measured before it is applied,
// because applying it leaves it empty.
const auto sameNumber = [](int a, int b) { return a == b; };

// Counts only old pieces held by the splices, so a pure insertion gives 0.
std::size_t keptPieces(const listRestore::restore<int>& r) {
  std::size_t kept = 0;
  for (const auto& s : r) kept += s.before.size();
  return kept;
}

// Half open: counting(2, 996) ends at 995. `to` must not be below `from`, as the difference is
// cast to an unsigned size.
std::vector<int> counting(int from, int to) {
  std::vector<int> list(static_cast<std::size_t>(to - from));
  std::iota(list.begin(), list.end(), from);
  return list;
}

TEST(listRestoreTest, aChangedListGoesBackKeepingOnlyWhatChanged) {
  struct Case {
    const char* name;
    std::vector<int> after; // from the list 0..999
    std::size_t kept;       // pieces of the list before that the restore keeps
  };
  // Loses 0 and 1 at the front and 996 to 999 at the back, which makes the 6 kept pieces; the
  // three new ones add nothing to the count.
  std::vector<int> shiftedBothEnds = counting(2, 996);
  shiftedBothEnds.insert(shiftedBothEnds.begin(), {5000, 5001});
  shiftedBothEnds.push_back(6000);
  std::vector<int> changedInside = counting(0, 1000);
  // Erasing 400 to 402 first moves 703 to index 700, so that is the piece replaced, and the later
  // insertion takes nothing away: 3 + 1 = 4 kept.
  changedInside.erase(changedInside.begin() + 400, changedInside.begin() + 403);
  changedInside[700] = 7000;
  changedInside.insert(changedInside.begin() + 100, 8000);
  std::vector<int> reordered = counting(0, 1000);
  std::reverse(reordered.begin(), reordered.end());
  const Case cases[] = {
      {"unchanged", counting(0, 1000), 0},
      {"one taken from the front", counting(1, 1000), 1},
      {"one put in front",
       [] {
         std::vector<int> l = counting(0, 1000);
         l.insert(l.begin(), -1);
         return l;
       }(),
       0},
      {"taken from both ends, new ones at both ends", shiftedBothEnds, 6},
      {"taken, replaced and put in between", changedInside, 4},
      {"everything new", counting(2000, 2500), 1000},
      {"emptied", {}, 1000},
      {"reordered: kept whole", reordered, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> before = counting(0, 1000);
    listRestore::restore<int> r = listRestore::restoreOf(before, c.after, sameNumber);
    EXPECT_EQ(keptPieces(r), c.kept);
    std::vector<int> list = c.after;
    listRestore::apply(list, r);
    EXPECT_EQ(list, before);
    EXPECT_TRUE(r.empty());
  }
}

TEST(listRestoreTest, randomChangesGoBackExactly) {
  std::mt19937 random(32);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int> before = counting(0, static_cast<int>(random() % 200));
    std::vector<int> after = before;
    // Values in `before` stay below 200, so a fresh piece can never match an old one by accident.
    int fresh = 10000;
    for (int change = static_cast<int>(random() % 12); change-- > 0;) {
      // May equal after.size(): an insertion then goes to the end, while the other changes are
      // skipped. With an empty list only an insertion has any effect.
      const std::size_t at = after.empty() ? 0 : random() % (after.size() + 1);
      switch (random() % 4) {
      case 0:
        after.insert(after.begin() + static_cast<std::ptrdiff_t>(at), fresh++);
        break;
      case 1:
        if (at < after.size()) after.erase(after.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 2:
        if (at < after.size()) after[at] = fresh++;
        break;
      default: // a piece moves elsewhere
        if (at < after.size()) {
          const int moved = after[at];
          after.erase(after.begin() + static_cast<std::ptrdiff_t>(at));
          // The size is read after the erase, so the new place fits the shortened list, and the +
          // 1 avoids a modulus of zero when the moved piece was the only one.
          after.insert(after.begin() + static_cast<std::ptrdiff_t>(random() % (after.size() + 1)), moved);
        }
      }
    }
    listRestore::restore<int> r = listRestore::restoreOf(before, after, sameNumber);
    listRestore::apply(after, r);
    EXPECT_EQ(after, before);
  }
}

// The two null fields are for the run's first and last piece, which sameRuns does not compare.
settledRun run(std::size_t fromBack, std::size_t size, std::uint64_t token) {
  return settledRun{fromBack, size, token, nullptr, nullptr};
}

bool sameRuns(const runList& a, const runList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].fromBack != b[k].fromBack || a[k].size != b[k].size || a[k].token != b[k].token) return false;
  return true;
}

TEST(listRestoreTest, runsWhosePlacesMovedGoBackAsShifts) {
  runList before;
  // Places run 3, 23, 43 up to 1983, counted from the back, so a higher index lies nearer the
  // front.
  for (std::uint64_t k = 0; k < 100; ++k) before.push_back(run(3 + 20 * k, 20, k + 1));
  struct Case {
    const char* name;
    runList after;
    std::size_t keptRuns;
    std::size_t shifts;
  };
  runList allMoved = before;
  // The smallest place is 3, so taking 2 away cannot wrap the unsigned value.
  for (settledRun& r : allMoved) r.fromBack -= 2;
  runList split = before;
  // Runs 50 to 99 move by one, then run 50 is also cut to 7 pieces at place 1002 under its old
  // token. Only that run has to be kept; one shift brings back the other 49.
  for (std::size_t k = 50; k < split.size(); ++k) --split[k].fromBack;
  split[50] = run(before[50].fromBack - 1, 7, 51);
  runList dropped = before;
  dropped.erase(dropped.begin());
  const Case cases[] = {
      {"unchanged", before, 0, 0},
      {"every place moved by the same count", allMoved, 0, 1},
      {"one run cut, those in front of it moved", split, 1, 1},
      {"the nearest the back given up", dropped, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settledRuns::runsRestore r = settledRuns::restoreOf(before, c.after);
    std::size_t kept = 0;
    for (const auto& s : r.changed) kept += s.before.size();
    EXPECT_EQ(kept, c.keptRuns);
    EXPECT_EQ(r.shifts.size(), c.shifts);
    runList runs = c.after;
    settledRuns::apply(runs, r);
    EXPECT_TRUE(sameRuns(runs, before));
  }
}

TEST(listRestoreTest, blocksOfRunsBothListsCarryAreNotComparedAgain) {
  // 10,000 variables in runs of 64 (the first 16 in none). A change near the ends must cost
  // comparisons near the ends only, and give the restore a piece by piece comparison gives.
  using list = eTypeMetaVariableInfoSet::set;
  // Made-up addresses, distinct and not null, that point at no object: these pieces may be
  // compared but never dereferenced.
  const auto piece = [](std::uintptr_t k) { return reinterpret_cast<eTypeMetaVariableInfo*>(8 * (k + 1)); };
  list before;
  for (std::uintptr_t k = 0; k < 10000; ++k) before.push_back(piece(k));
  runList beforeRuns;
  // 10000 - 16 = 9984 = 156 * 64, so there are 156 runs, and the last one has fromBack 9920 and
  // begins at index 16.
  for (std::size_t fromBack = 0; fromBack + 64 <= 10000 - 16; fromBack += 64) {
    const std::size_t begin = 10000 - fromBack - 64;
    beforeRuns.push_back(settledRun{fromBack, 64, 1000 + fromBack, before[begin], before[begin + 63]});
  }
  struct Case {
    const char* name;
    std::function<void(list&, runList&)> change; // of the list and its runs
    std::size_t mostComparisons;
  };
  // The runs after `count` pieces went from the back.
  const auto takenFromBack = [](runList& runs, std::size_t count) {
    runList kept;
    // A run reaching into the last `count` pieces has lost some of them and is dropped. With count
    // 3 the run at 0 goes and the one at 64 moves to 61.
    for (settledRun r : runs)
      if (r.fromBack >= count) {
        r.fromBack -= count;
        kept.push_back(r);
      }
    runs = kept;
  };
  const Case cases[] = {
      {"unchanged", [](list&, runList&) {}, 40},
      {"two taken from the front, three from the back, one put in front",
       [&](list& l, runList& runs) {
         l.erase(l.begin(), l.begin() + 2);
         l.erase(l.end() - 3, l.end());
         takenFromBack(runs, 3);
         // Needs no change to the runs: their places count from the back, so nothing done at the
         // front moves them.
         l.insert(l.begin(), piece(20000));
       },
       300},
      {"a piece inside a run replaced: that run is given up",
       [&](list& l, runList& runs) {
         l[5000] = piece(20001);
         runs.erase(std::remove_if(runs.begin(), runs.end(),
                                   [&](const settledRun& r) {
                                     const std::size_t begin = settledRuns::beginOf(r, l.size());
                                     return begin <= 5000 && 5000 < begin + r.size;
                                   }),
                    runs.end());
       },
       300},
      {"a run whose first piece is no longer its own is compared piece by piece",
       [&](list& l, runList& runs) {
         // Run 10 has fromBack 640, so it begins at 10000 - 640 - 64 = 9296. It stays in the list
         // with its token and stored first piece although another piece now stands there; going by
         // the token alone would miss the change.
         const std::size_t begin = settledRuns::beginOf(runs[10], l.size());
         l[begin] = piece(20002);
       },
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list after = before;
    runList afterRuns = beforeRuns;
    c.change(after, afterRuns);
    std::size_t comparisons = 0;
    const auto counted = [&](eTypeMetaVariableInfo* a, eTypeMetaVariableInfo* b) {
      ++comparisons;
      return a == b;
    };
    settledRuns::sharedRuns shared(before, beforeRuns, after, afterRuns);
    listRestore::restore<eTypeMetaVariableInfo*> r = listRestore::restoreOf(before, after, counted, shared);
    EXPECT_LE(comparisons, c.mostComparisons);
    // The reference, found without any knowledge of runs: sharing blocks may save comparisons but
    // must not alter a single splice.
    const listRestore::restore<eTypeMetaVariableInfo*> byPieces =
        listRestore::restoreOf(before, after, [](auto a, auto b) { return a == b; });
    ASSERT_EQ(r.size(), byPieces.size());
    for (std::size_t k = 0; k < r.size(); ++k) {
      EXPECT_EQ(r[k].at, byPieces[k].at);
      EXPECT_EQ(r[k].changed, byPieces[k].changed);
      EXPECT_EQ(r[k].before, byPieces[k].before);
    }
    listRestore::apply(after, r);
    EXPECT_TRUE(after == before);
  }
}

} // namespace
} // namespace cvx::compiler::typeConstraintIsle::testing
