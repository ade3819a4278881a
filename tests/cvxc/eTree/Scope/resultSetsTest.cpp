// Look-up results made sets and joined: copies of one predicate count as one declaration, the
// first of each stays in its place, and the identities asked for stay linear in the list.
#include "cvxc/eTree/Scope/eScope/identitySet.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class resultSetTest : public scopeTest {
protected:
  // A copy of the predicate in another scope, taken from it.
  const eMemberDeclaration* copyOf(const eMemberDeclaration* original, eScope* into) {
    auto* info =
        ePredicateInfo::_new_copyWithCursor(*static_cast<ePredicateInfo*>(original->info), at(77, 1));
    info->setOwnScope(into);
    info->setPredicatesFromOriginalInfo(static_cast<ePredicateInfo*>(original->info));
    return mkMemberDeclaration::predicate(info, original->name, eMemberKind::classmember, mkTerm::noterm());
  }
  static declSubstList listOf(std::initializer_list<const eMemberDeclaration*> members) {
    declSubstList list;
    for (const eMemberDeclaration* m : members) list.push_back({m, typeSubstitution::null()});
    return list;
  }
  static std::vector<const eMemberDeclaration*> membersOf(const declSubstList& list) {
    std::vector<const eMemberDeclaration*> members;
    for (const declSubstEntry& e : list) members.push_back(e.declaration);
    return members;
  }
};

TEST_F(resultSetTest, CopiesOfOnePredicateCountAsOneAndTheFirstStays) {
  auto* shape = classDecl(u"shape");
  auto* circle = classDecl(u"circle");
  auto* square = classDecl(u"square");
  const auto* area = predicate(shape, u"area", 0);
  const auto* circleArea = copyOf(area, circle);
  const auto* squareArea = copyOf(area, square);
  const auto* size = constant(shape, u"size");
  const auto* otherArea = predicate(circle, u"area", 1);
  struct row {
    declSubstList list;
    std::vector<const eMemberDeclaration*> set;
  };
  const row sets[] = {
      {listOf({}), {}},
      {listOf({area, size, otherArea}), {area, size, otherArea}},
      {listOf({circleArea, size, area, squareArea, size}), {circleArea, size}},
      {listOf({size, otherArea, otherArea, circleArea, squareArea}), {size, otherArea, circleArea}},
  };
  for (std::size_t k = 0; k < std::size(sets); ++k)
    EXPECT_EQ(membersOf(scopeSupport::_toSetDS(sets[k].list)), sets[k].set) << "set " << k;
  // The union: what the first list has that the second lacks, in its order (repeats kept), then
  // the whole second list.
  struct unionRow {
    declSubstList first, second;
    std::vector<const eMemberDeclaration*> joined;
  };
  const unionRow unions[] = {
      {listOf({}), listOf({area}), {area}},
      {listOf({size, size}), listOf({}), {size, size}},
      {listOf({circleArea, size, otherArea}), listOf({squareArea}), {size, otherArea, squareArea}},
      {listOf({size, otherArea, size}), listOf({area, otherArea}), {size, size, area, otherArea}},
  };
  for (std::size_t k = 0; k < std::size(unions); ++k)
    EXPECT_EQ(membersOf(scopeSupport::_unionDS(unions[k].first, unions[k].second)), unions[k].joined)
        << "union " << k;
}

// A list of very many declarations: every identity is asked for a bounded number of times.
TEST(identitySet, ProbesGrowLinearlyWithTheIdentities) {
  constexpr std::size_t count = 100000;
  std::vector<int> objects(count);
  identitySet set;
  for (const int& object : objects) EXPECT_TRUE(set.insert(&object));
  for (const int& object : objects) EXPECT_FALSE(set.insert(&object));
  EXPECT_FALSE(set.contains(&count));
  EXPECT_LE(set.probes(), 3 * count);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
