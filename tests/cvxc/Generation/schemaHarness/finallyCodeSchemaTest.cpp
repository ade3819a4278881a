// try-finally: the always part runs once whichever way the goal ends, and the construct then ends
// the same way (an error is raised again as the same error object). Every case runs under the
// emulator (schemaRun_control) inside an outer trap that prints the error's code.

#include "controlSchemaCases.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

class finallySchema : public controlCases {};

TEST_F(finallySchema, theAlwaysPartRunsOnceForSuccessFailureAndErrorAndTheConstructEndsAlike) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  enum class goalKind { succeeds, fails, raises };
  struct row {
    const char* name;
    goalKind goal;
    bool optimised; // the goal recorded as one that cannot fail
    bool alwaysFails;
    std::vector<std::string> out;
  } rows[] = {
      {"succeedsOptimised", goalKind::succeeds, true, false, {"1", "9", "2", "", "fail"}},
      {"succeedsGeneral", goalKind::succeeds, false, false, {"1", "9", "2", "", "fail"}},
      {"failsGeneral", goalKind::fails, false, false, {"9", "fail"}},
      {"raisesOptimised", goalKind::raises, true, false, {"9", "code 42", "2", "", "fail"}},
      {"raisesGeneral", goalKind::raises, false, false, {"9", "code 42", "2", "", "fail"}},
      // An always part that fails: the construct fails, or raises the error again.
      {"succeedsAlwaysFailsOptimised", goalKind::succeeds, true, true, {"1", "9", "fail"}},
      {"succeedsAlwaysFailsGeneral", goalKind::succeeds, false, true, {"1", "9", "fail"}},
      {"failsAlwaysFails", goalKind::fails, false, true, {"9", "fail"}},
      {"raisesAlwaysFailsOptimised", goalKind::raises, true, true, {"9", "code 42", "2", "", "fail"}},
      {"raisesAlwaysFailsGeneral", goalKind::raises, false, true, {"9", "code 42", "2", "", "fail"}},
  };
  std::uint32_t line = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    beginWithout(widen(r.name), line += 10);
    const eTerm* goal = r.goal == goalKind::succeeds ? printOf(number(1))
                        : r.goal == goalKind::raises ? raise(number(42))
                                                     : f.fail();
    if (r.optimised) goal = withCutMode(goal, false, false);
    const eTerm* always = printOf(number(9));
    always = r.alwaysFails ? withCutMode(f.conj(always, f.fail()), true, false)
                           : withCutMode(always, false, false);
    variableInfo* e = f.variable(u"E", word());
    const eTerm* body = conj({trap(tryFinally(goal, always), e, printErrorCode(use(e))), printOf(number(2))});
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({}, body)}, {{std::string(r.name) + ":ravave", r.out}}))
        << recordedMessageTexts() << lastException;
    // The general form's point around the goal; the re-raise point when the always part can fail.
    std::string text = narrow(listing);
    EXPECT_EQ(countOf("stackback2"), (r.optimised ? 0u : 1u) + (r.alwaysFails ? 1u : 0u)) << text;
    EXPECT_EQ(countOf("stacktrap"), 2u) << text;
  }
}

// (gen(X), try (X > 1, !) finally print(9)), print(X), fail: the cut inside the goal cuts the clause
// once the goal has been left and before the always part, so gen never gives 3. For X = 1 the goal
// fails and the always part runs before the failure.
TEST_F(finallySchema, aRegisteredCutOfTheGoalCutsTheClauseAfterTheGoal) {
  generationFixture::startRun(u"/DEBUG:OFF cvx");
  const eClause* gen = genClause();
  beginWithout(u"cutInFinally", 20);
  variableInfo* x = f.variable(u"X", word());
  const eTerm* goal = withCutMode(conj({compare(shp::gtpredicate, use(x), number(1)), cut()}), true, true);
  const eTerm* body = conj(
      {genOf(x), tryFinally(goal, withCutMode(printOf(number(9)), false, false)), printOf(use(x)), f.fail()});
  ASSERT_TRUE(writeCase("cutInFinally", {gen, f.clauseOf({}, body)},
                        {{"cutInFinally:ravave", {"9", "9", "2", "fail"}}}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  EXPECT_EQ(countOf("cut"), 3u) << text;           // after the goal on each of its three ways out
  EXPECT_EQ(countOf("localcut"), 1u + 2u) << text; // the cut inside, the two stack resets

  // A goal that cannot fail registers its cut too: the clause's cut runs after the goal has been
  // left, on both of its ways out (success and error).
  beginWithout(u"cutInOptimised", 40);
  x = f.variable(u"X", word());
  const eTerm* onceGoal = withCutMode(conj({genOf(x), cut()}), false, true);
  ASSERT_TRUE(writeCase(
      "cutInOptimised",
      {gen, f.clauseOf({}, conj({tryFinally(onceGoal, withCutMode(printOf(number(9)), false, false)),
                                 printOf(use(x))}))},
      {{"cutInOptimised:ravave", {"9", "1", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(countOf("cut"), 2u) << narrow(listing);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
