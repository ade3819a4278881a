// Closures in the four walker bases: the rewriter and the flattener enter only the captured
// terms and replace them in the closure's information, while the parametrized visitor and
// rewriter walk the parameters, body and result as for any anonymous predicate and leave the
// captured terms alone. One row per walker: the names it reaches, in order, and whether the
// captured terms were replaced.
#include "eTreeTestSupport.h"
#include "everyKind.h"
#include "namingWalkers.h"

#include <functional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

class closureWalkTest : public entityTest {};

TEST_F(closureWalkTest, eachWalkerEntersTheClosureItsOwnWay) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  struct row {
    const char* walker;
    std::function<names(const eTerm*)> walk;
    const char* reached;
    bool capturedReplaced;
  };
  dummyPhaseParameter parameter;
  const row rows[] = {
      {"rewriter",
       [](const eTerm* t) {
         rewriterWalk w;
         w._visit_eTerm(t);
         return w.reached;
       },
       "cap1 cap2", true},
      // The flattener walks a term list from its last element to its first.
      {"flattener",
       [](const eTerm* t) {
         flattenerWalk w;
         w._visit_eTerm(t);
         return w.reached;
       },
       "cap2 cap1", true},
      {"parametrized visitor",
       [&](const eTerm* t) {
         parametrizedVisitorWalk w;
         w.visit_eTerm(t, parameter);
         return w.reached;
       },
       "param body result", false},
      {"parametrized rewriter",
       [&](const eTerm* t) {
         parametrizedRewriterWalk w;
         w._visit_eTerm(t, parameter);
         return w.reached;
       },
       "param body result", false},
  };
  for (const row& r : rows) {
    eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(fx.at(1), u"closure");
    const eTerm* cap1 = k.name(u"cap1");
    const eTerm* cap2 = k.name(u"cap2");
    info->capturedTerms(mkList<eTerm>({cap1, cap2}));
    info->predicateDeclaration(fx.predicate(u"closure", fx.predicateType({})));
    ASSERT_TRUE(info->isClosure());
    const eTerm* closure = mkTerm::anonymouspredicateterm(
        info, fx.region().make<eList<eTerm>>(mkList<eTerm>({k.name(u"param")})), k.name(u"result"),
        k.name(u"body"));
    EXPECT_EQ(r.walk(closure), r.reached) << r.walker;
    std::vector<const eTerm*> captured;
    for (const eTerm* t : info->capturedTerms()) captured.push_back(t);
    ASSERT_EQ(captured.size(), 2u) << r.walker;
    EXPECT_EQ(captured[0] != cap1 && captured[1] != cap2, r.capturedReplaced) << r.walker;
    EXPECT_EQ(captured[0] == cap1 && captured[1] == cap2, !r.capturedReplaced) << r.walker;
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
