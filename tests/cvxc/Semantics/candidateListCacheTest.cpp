// The candidate lists of named terms: one list per distinct list in the region current at the
// request, except a list of run-region and file-region declarations taken without substitution,
// which is made once in the file region and serves every region of the file (also after the lists
// of a phase's run are forgotten, not after the file region is released); a list holding a
// declaration of another region, or a substitution, stays in its own, and so does a list asked for
// in the run region, which outlives the file.
#include "cvxc/Semantics/candidateListCache.h"

#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

using scopeLinker::candidateListCache;

class candidateListCacheTest : public scopeTest {
protected:
  static declSubstList listOf(std::initializer_list<const eMemberDeclaration*> members) {
    declSubstList list;
    for (const eMemberDeclaration* member : members) list.push_back({member, typeSubstitution::null()});
    return list;
  }
  // Whether the region holds the list and each of its nodes.
  static bool holdsAll(const eRegion& region, eList<declSubst> list) {
    if (!region.contains(list.begin())) return false;
    for (const declSubst* node : list)
      if (!region.contains(node)) return false;
    return true;
  }
};

TEST_F(candidateListCacheTest, ListsOfRunAndFileDeclarationsServeEveryRegionOfTheFile) {
  auto* builtIn = classDecl(u"builtIn");
  const auto* plus = predicate(builtIn, u"+", 2);
  const eMemberDeclaration* minus = nullptr;
  const eMemberDeclaration* local = nullptr;
  {
    const regionGuard inFile(fileRegion());
    minus = predicate(classDecl(u"file"), u"-", 2);
  }
  {
    const regionGuard inImplementation(implementationRegion());
    local = predicate(classDecl(u"c"), u"p", 2);
  }
  const declSubstList runOnly = listOf({plus, minus});
  const declSubstList mixed = listOf({plus, local});
  eRegion first(regionKind::clauses), second(regionKind::clauses);
  candidateListCache cache;

  const auto askIn = [&](eRegion& region, const declSubstList& candidates) {
    const regionGuard current(region);
    return cache.listOf(candidates);
  };
  const eList<declSubst> runInFirst = askIn(first, runOnly);
  const eList<declSubst> mixedInFirst = askIn(first, mixed);
  EXPECT_TRUE(holdsAll(fileRegion(), runInFirst));
  EXPECT_TRUE(holdsAll(first, mixedInFirst));
  EXPECT_EQ(askIn(first, mixed).begin(), mixedInFirst.begin());

  const eList<declSubst> runInSecond = askIn(second, runOnly);
  const eList<declSubst> mixedInSecond = askIn(second, mixed);
  EXPECT_EQ(runInSecond.begin(), runInFirst.begin());
  EXPECT_TRUE(holdsAll(second, mixedInSecond));

  // The end of a phase's run forgets the lists of the other regions only.
  cache.clear();
  EXPECT_EQ(askIn(second, runOnly).begin(), runInFirst.begin());
  const eList<declSubst> mixedAgain = askIn(second, mixed);
  EXPECT_NE(mixedAgain.begin(), mixedInSecond.begin());
  EXPECT_TRUE(holdsAll(second, mixedAgain));
  ASSERT_EQ(mixedAgain.size(), 2u);
  EXPECT_EQ(mixedAgain[0]->declaration, plus);
  EXPECT_EQ(mixedAgain[1]->declaration, local);

  // Asked for in the run region, the list stays there.
  const eList<declSubst> inRun = askIn(runRegion(), listOf({plus}));
  EXPECT_TRUE(holdsAll(runRegion(), inRun));

  // Once the file region is released, the list is made anew there.
  fileRegion().release();
  const declSubstList builtInOnly = listOf({plus});
  const eList<declSubst> afterRelease = askIn(second, builtInOnly);
  EXPECT_TRUE(holdsAll(fileRegion(), afterRelease));
  EXPECT_EQ(askIn(first, builtInOnly).begin(), afterRelease.begin());
}

// A substitution ties the list to where the substitution lives: such a list is not shared.
TEST_F(candidateListCacheTest, AListWithASubstitutionStaysInItsRegion) {
  const auto* plus = predicate(classDecl(u"builtIn"), u"+", 2);
  declSubstList substituted;
  // The cache only stores and compares the substitution: any address stands for one.
  substituted.push_back({plus, reinterpret_cast<typeSubstitution*>(&substituted)});
  eRegion clauses(regionKind::clauses);
  candidateListCache cache;
  const regionGuard current(clauses);
  EXPECT_TRUE(holdsAll(clauses, cache.listOf(substituted)));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
