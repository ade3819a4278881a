// Anonymous predicates that phase 8 does not lift yet are reported as not implemented (c998),
// never handed on silently.
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Sends hand-built parts of an anonymous predicate (head arguments, result and body) through
// anonymousPredicateSeam::extract and compares the recorded messages with a table. The fixture
// begins a clause before the test body runs, because extract is given that clause's scope and
// info. A row lists one text for each message it expects, so both the wording and the number of
// reports are checked.
class standInReportTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(3);
  }
  const eTerm* anonymousPredicate(const eTerm* body) {
    return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(fx.at(12, 20), u"anonymous"),
                                          nullptr, mkTerm::noterm(), body);
  }
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
};

TEST_F(standInReportTest, anAnonymousPredicateThatIsNotLiftedIsReportedAsNotImplemented) {
  const std::string lifting =
      "c998 Not implemented: anonymousPredicateExtractor::_visit_anonymousPredicateTerm: "
      "lifting of an anonymous predicate into a class predicate";
  struct row {
    const char* what;
    // A function, not a value, so that a row's terms are built inside the loop, after the messages
    // of the row before are cleared.
    std::function<anonymousPredicateSeam::extracted()> parts;
    std::vector<std::string> expected;
  };
  const std::vector<row> rows = {
      {"none",
       [&] {
         return anonymousPredicateSeam::extracted{{}, mkTerm::noterm(), fx.call(u"q", {})};
       },
       {}},
      {"in the body",
       [&] {
         return anonymousPredicateSeam::extracted{
             {}, mkTerm::noterm(), fx.call(u"all", {anonymousPredicate(fx.call(u"q", {}))})};
       },
       {lifting}},
      // The inner one goes with the outer one.
      {"nested in another, in the result",
       [&] {
         // Two anonymous predicates are built here but one message is expected, since only the
         // outer one counts.
         return anonymousPredicateSeam::extracted{
             {},
             anonymousPredicate(fx.call(u"all", {anonymousPredicate(fx.call(u"q", {}))})),
             fx.call(u"q", {})};
       },
       {lifting}},
      {"in two head arguments",
       [&] {
         // Neither of these lies inside the other, so the same text must come twice: equal reports
         // are not merged.
         return anonymousPredicateSeam::extracted{
             mkList<eTerm>({anonymousPredicate(fx.call(u"q", {})), anonymousPredicate(fx.call(u"r", {}))}),
             mkTerm::noterm(), fx.call(u"q", {})};
       },
       {lifting, lifting}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Without the reset, a row would also see the messages of the rows before it.
    messageMgr::reset();
    const anonymousPredicateSeam::extracted parts = r.parts();
    const anonymousPredicateSeam::extracted out = anonymousPredicateSeam::extract(
        &fx.scope(), *fx.clauseInfo(), parts.arguments, parts.result, parts.body);
    // The body must come back as the same term, even in the row where it holds an anonymous
    // predicate that was reported.
    EXPECT_EQ(out.body, parts.body);
    EXPECT_EQ(recordedMessageTexts(), r.expected);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
