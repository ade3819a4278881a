// Reading ahead in a walk over clauses known in advance: which clause is read ahead when the walk
// reaches one, as the walk goes on in order, skips clauses, or reaches clauses it does not expect;
// and the spans an earlier walk keeps for a later one, found again by the clauses' information.
#include "cvxc/eTree/eClauseReadAhead.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"

#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class clauseSequenceReadAheadTest : public entityTest {
protected:
  // Clauses numbered 0 to count - 1, each with information of its own.
  static std::vector<const eClause*> clauses(std::uint32_t count) {
    regionGuard guard(fileRegion());
    std::vector<const eClause*> made;
    for (std::uint32_t i = 0; i < count; ++i)
      made.push_back(mk_eClause(eClauseInfo::_new(at(i + 1, 1)), nullptr, {}, mkTerm::noterm(),
                                sharedNode<eTerm::succeedterm>()));
    return made;
  }
};

constexpr int none = -1;    // no clause read ahead
constexpr int foreign = -2; // a clause outside the walk's sequence

TEST_F(clauseSequenceReadAheadTest, theClauseAfterTheOneReachedIsReadAheadAndSkipsAreFollowed) {
  struct step {
    int reached;
    int readAhead;
  };
  struct walk {
    const char* name;
    std::vector<step> steps;
  };
  const std::vector<walk> walks = {
      {"in order to the end", {{0, 1}, {1, 2}, {2, 3}, {10, 11}, {11, none}}},
      {"clauses skipped", {{0, 1}, {3, 4}, {4, 5}, {11, none}}},
      {"a foreign clause changes nothing", {{0, 1}, {foreign, none}, {1, 2}}},
      {"a clause too far ahead is passed over", {{10, none}, {0, 1}, {9, none}, {8, 9}}},
      {"a clause behind the walk is passed over", {{0, 1}, {1, 2}, {0, none}, {2, 3}}},
  };
  const std::vector<const eClause*> sequence = clauses(12);
  const std::vector<const eClause*> others = clauses(1);
  for (const walk& w : walks) {
    clauseSequenceReadAhead ahead(sequence);
    for (const step& s : w.steps) {
      const eClause* reached = s.reached == foreign ? others[0] : sequence[s.reached];
      const eClause* expected = s.readAhead == none ? nullptr : sequence[s.readAhead];
      EXPECT_EQ(ahead.reached(reached), expected) << w.name << ", reached " << s.reached;
    }
  }
}

TEST_F(clauseSequenceReadAheadTest, anEmptyOrSingleSequenceReadsNothingAhead) {
  const std::vector<const eClause*> one = clauses(1);
  clauseSequenceReadAhead empty({});
  EXPECT_EQ(empty.reached(one[0]), nullptr);
  clauseSequenceReadAhead single(one);
  EXPECT_EQ(single.reached(one[0]), nullptr);
}

using earlierSpan = earlierClauseNodes::span;

std::uintptr_t address(const eClause* clause) {
  return reinterpret_cast<std::uintptr_t>(clause);
}
std::uintptr_t end(const eClause* clause) {
  return address(clause) + sizeof(eClause);
}

// The span kept for a clause runs from the end of the node reached before it (kept or not) to its
// own node; the first has none, nor one whose node lies before the one reached last.
TEST_F(clauseSequenceReadAheadTest, theSpanKeptRunsFromTheNodeReachedBefore) {
  const std::vector<const eClause*> c = clauses(5);
  earlierClauseNodes kept;
  kept.reached(c[0], true);
  kept.reached(c[1], false); // a family of more clauses: passed, not kept
  kept.reached(c[2], true);
  kept.reached(c[4], true);
  kept.reached(c[3], true); // behind the node reached before
  const auto expectSpan = [&](int i, earlierSpan expected) {
    const earlierSpan found = kept.find(c[i]->info);
    EXPECT_EQ(found.from, expected.from) << "clause " << i;
    EXPECT_EQ(found.to, expected.to) << "clause " << i;
  };
  expectSpan(0, {});
  expectSpan(2, {end(c[1]), address(c[2])});
  expectSpan(4, {end(c[2]), address(c[4])});
  expectSpan(3, {});
}

// A later walk in the same order finds each kept clause by its information, passing over clauses
// it does not look up; one it cannot find near the place reached gets nothing and moves nothing.
TEST_F(clauseSequenceReadAheadTest, aLaterWalkFindsTheKeptSpansInOrder) {
  struct lookUp {
    int clause;
    bool found;
  };
  struct walk {
    const char* name;
    std::vector<lookUp> lookUps;
  };
  const std::vector<walk> walks = {
      {"in order", {{1, true}, {2, true}, {3, true}}},
      {"clauses passed over, to the end", {{3, true}, {9, true}, {11, true}}},
      {"a foreign clause changes nothing", {{1, true}, {foreign, false}, {2, true}}},
      {"a clause too far ahead is not found", {{11, false}, {1, true}, {10, false}, {9, true}}},
      {"a clause behind the walk is not found", {{2, true}, {1, false}, {3, true}}},
  };
  const std::vector<const eClause*> sequence = clauses(12);
  const std::vector<const eClause*> others = clauses(1);
  for (const walk& w : walks) {
    earlierClauseNodes kept;
    for (const eClause* clause : sequence) kept.reached(clause, true);
    for (const lookUp& l : w.lookUps) {
      const eClause* clause = l.clause == foreign ? others[0] : sequence[l.clause];
      const earlierSpan found = kept.find(clause->info);
      const earlierSpan expected =
          l.found ? earlierSpan{end(sequence[l.clause - 1]), address(clause)} : earlierSpan{};
      EXPECT_EQ(found.from, expected.from) << w.name << ", clause " << l.clause;
      EXPECT_EQ(found.to, expected.to) << w.name << ", clause " << l.clause;
    }
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
