// Address ranges: the back end's call sequences with the intervals they leave, the start at the
// open interval's own offset, and the completion of variables' ranges.
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"

#include "eTreeTestSupport.h"

#include <optional>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks how an address range turns a sequence of set calls into code intervals. Most tests are
// tables: each row replays its calls in order on a new range, and the intervals helper reads the
// result back for comparison with the expected list. The variable test adds a completion step
// after the replay, which fits the intervals to a clause. Order matters throughout, both in the
// calls, since each acts on the state left by the one before, and in the results, which come
// newest first.
class addressRangeTest : public entityTest {};

using interval = eAddressRange::codeInterval;
// The kinds passed to set: S opens an interval and E ends it, while P and L each store a mark that
// has its own getter and leaves the intervals as they are.
constexpr std::uint32_t S = 1, E = 2, P = 3, L = 4;

// Keeps the order in which the range reports its intervals, so a comparison fails on a wrong order
// as well as on wrong bounds.
std::vector<interval> intervals(const eAddressRange& range) {
  std::vector<interval> out;
  range.getCodeIntervalStartAndEnd_nd([&](std::uint32_t s, std::uint32_t e) {
    out.push_back({s, e});
    return true;
  });
  return out;
}

TEST_F(addressRangeTest, callSequencesLeaveTheirIntervalsNewestFirst) {
  struct call {
    std::uint32_t offset, kind;
  };
  struct row {
    const char* what;
    std::vector<call> calls;
    std::vector<interval> expected;
    bool open;
    bool present;
  };
  // In the second row the start at 30 closes the interval open since 10 at 29, one before the new
  // start, and the end at 40 closes the new one. In the fourth row no interval is open at 35, so
  // the end moves the newest one's end from 20 to 35.
  const row rows[] = {
      {"start, end", {{10, S}, {20, E}}, {{10, 20}}, false, true},
      {"start, start, end", {{10, S}, {30, S}, {40, E}}, {{30, 40}, {10, 29}}, false, true},
      {"end on a fresh range", {{25, E}}, {}, false, false},
      {"end stretches the newest", {{10, S}, {20, E}, {35, E}}, {{10, 35}}, false, true},
      {"start only", {{10, S}}, {}, true, true},
      {"marks leave intervals alone", {{10, S}, {15, P}, {16, L}, {20, E}}, {{10, 20}}, false, true},
      // A second start where the open interval began: nothing lies between, nothing recorded.
      {"start again at the same offset", {{10, S}, {10, S}, {20, E}}, {{10, 20}}, false, true},
      {"start at 0 twice", {{0, S}, {0, S}, {5, E}}, {{0, 5}}, false, true},
  };
  for (const row& r : rows) {
    eAddressRange* range = eAddressRange::_new();
    for (const call& c : r.calls) range->set(c.offset, c.kind);
    EXPECT_EQ(intervals(*range), r.expected) << r.what;
    EXPECT_EQ(range->isOpenedCurrentCodeInterval(), r.open) << r.what;
    EXPECT_EQ(range->isAddressInfoPresent(), r.present) << r.what;
    // A last interval is expected only when none is open and at least one was recorded. "start
    // only" fails the first condition and "end on a fresh range" the second.
    EXPECT_EQ(range->_tryGetLastCodeInterval().has_value(), !r.open && !r.expected.empty()) << r.what;
  }
}

TEST_F(addressRangeTest, marksAreKeptApart) {
  eAddressRange* range = eAddressRange::_new();
  range->set(77, P);
  range->set(88, L);
  EXPECT_EQ(range->_getPreliminaryEndOffset(), 77u);
  EXPECT_EQ(range->_getLocalSubroutinesStartOffset(), 88u);
  // Marks alone do not count as address information; a start does, even before its end is known.
  EXPECT_FALSE(range->isAddressInfoPresent());
}

TEST_F(addressRangeTest, variableRangesAreCompletedAgainstTheClause) {
  const interval clause{100, 200};
  struct row {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls; // offset, kind
    // Unset leaves the starts alone. False moves the start of the earliest interval back to the
    // clause start, and true adds a separate interval before it, so 120 to 150 gains 100 to 120.
    std::optional<bool> head;
    // When set, this becomes the end of the newest interval, and an open one is closed here
    // instead of at the clause end.
    std::optional<std::uint32_t> endVisibility;
    std::vector<interval> expected;
  };
  // The last row shows both ends at work: the interval open at 170 is closed at 200, while the
  // head flag moves the start of the older one from 120 to 100 and leaves the newer one alone.
  const row rows[] = {
      {"nothing known: the clause", {}, std::nullopt, std::nullopt, {{100, 200}}},
      {"open at 150: closed at the clause end", {{150, S}}, std::nullopt, std::nullopt, {{150, 200}}},
      {"closed interval: unchanged", {{120, S}, {150, E}}, std::nullopt, std::nullopt, {{120, 150}}},
      {"head flag false: from the clause start", {{120, S}, {150, E}}, false, std::nullopt, {{100, 150}}},
      {"head flag true: an interval before",
       {{120, S}, {150, E}},
       true,
       std::nullopt,
       {{120, 150}, {100, 120}}},
      {"end of visibility stretches the newest", {{120, S}, {150, E}}, std::nullopt, 180u, {{120, 180}}},
      {"end of visibility on an empty range", {}, std::nullopt, 180u, {{100, 180}}},
      {"end of visibility from an open start", {{150, S}}, std::nullopt, 180u, {{150, 180}}},
      {"end of visibility, then the head update", {{120, S}, {150, E}}, false, 180u, {{100, 180}}},
      {"head flag true on an interval from the clause start: nothing before it",
       {{100, S}, {150, E}},
       true,
       std::nullopt,
       {{100, 150}}},
      {"head flag with an interval still open: it is closed at the clause end",
       {{120, S}, {150, E}, {170, S}},
       false,
       std::nullopt,
       {{170, 200}, {100, 150}}},
  };
  for (const row& r : rows) {
    eAddressRange* range = eAddressRange::_new();
    for (auto [offset, kind] : r.calls) range->set(offset, kind);
    // Runs once, after all calls are replayed, because what it does depends on whether an interval
    // is still open or none exists.
    range->updateVariableCodeIntervals(clause, r.head, r.endVisibility);
    EXPECT_EQ(intervals(*range), r.expected) << r.what;
  }
}

TEST_F(addressRangeTest, theBackEndReachesSetThroughItsInterface) {
  eAddressRange* range = eAddressRange::_new();
  // The calls go through the base pointer and the result is read from the object itself, so both
  // must act on the same state.
  cgen::addressRange_interface* seenByBackEnd = range;
  seenByBackEnd->set(4, S);
  seenByBackEnd->set(9, E);
  EXPECT_EQ(intervals(*range), (std::vector<interval>{{4, 9}}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
