// Reading ahead in a walk over clauses known in advance: which clause is read ahead when the walk
// reaches one, as the walk goes on in order, skips clauses, or reaches clauses it does not expect.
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

} // namespace
} // namespace cvx::compiler::eTree::testing
