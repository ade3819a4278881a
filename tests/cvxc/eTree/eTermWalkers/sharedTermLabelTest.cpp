// Shared terms in the four walker bases that label the references they entered: a walker object
// enters a shared term once, however often it meets it, and a new walker object enters it again,
// also when it is built in the very storage of an earlier walker that is gone. One row per base.
#include "eTreeTestSupport.h"
#include "everyKind.h"
#include "namingWalkers.h"

#include <functional>
#include <optional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

class sharedTermLabelTest : public entityTest {};

// The names each of two walker objects reaches on the term; the second is built where the first
// was, after the first is gone.
template <class Walker>
std::pair<names, names> twoWalkersInOnePlace(const std::function<void(Walker&)>& walk) {
  std::optional<Walker> slot;
  slot.emplace();
  const Walker* first = &*slot;
  walk(*slot);
  const names reachedFirst = slot->reached;
  slot.emplace();
  EXPECT_EQ(first, &*slot) << "the second walker is not where the first was";
  walk(*slot);
  return {reachedFirst, slot->reached};
}

TEST_F(sharedTermLabelTest, aNewWalkerEntersASharedTermWhereverItIsBuilt) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  dummyPhaseParameter parameter;
  struct row {
    const char* walker;
    std::function<std::pair<names, names>(const eTerm*)> walk;
  };
  const row rows[] = {
      {"visitor",
       [](const eTerm* t) {
         return twoWalkersInOnePlace<visitorWalk>([&](visitorWalk& w) { w.visit_eTerm(t); });
       }},
      {"rewriter",
       [](const eTerm* t) {
         return twoWalkersInOnePlace<rewriterWalk>([&](rewriterWalk& w) { w._visit_eTerm(t); });
       }},
      {"parametrized visitor",
       [&](const eTerm* t) {
         return twoWalkersInOnePlace<parametrizedVisitorWalk>(
             [&](parametrizedVisitorWalk& w) { w.visit_eTerm(t, parameter); });
       }},
      {"parametrized rewriter",
       [&](const eTerm* t) {
         return twoWalkersInOnePlace<parametrizedRewriterWalk>(
             [&](parametrizedRewriterWalk& w) { w._visit_eTerm(t, parameter); });
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.walker);
    const eTerm* shared = eTermReferenceInfo::_mk_termReference(k.name(u"inner"));
    const eTerm* body =
        mkTerm::andterm(k.formula(), k.name(u"before"), mkTerm::andterm(k.formula(), shared, shared));
    const auto [first, second] = r.walk(body);
    EXPECT_EQ(first, "before inner");
    EXPECT_EQ(second, "before inner");
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
