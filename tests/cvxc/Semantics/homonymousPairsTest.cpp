// The pairing of homonymous members of two scopes: the sorted merge pairs only equal names, in
// list order within each name; names order by their UTF-16 code units, so letter case separates
// names; two predicates are left out when only other pairs are wanted.
#include "cvxc/Semantics/homonymousPairs.h"

#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "scopeFixture.h"

#include <string>
#include <utility>

namespace cvx::compiler::eTree::testing {
namespace {

namespace cc = conflictChecker;

using memberPairs = std::vector<std::pair<const eMemberDeclaration*, const eMemberDeclaration*>>;

// Builds member declarations by hand in one class scope, passes them to the pairing functions and
// compares the resulting pairs by pointer. The two factories, for constants and for predicates,
// copy each name into the current region and advance one shared line counter, so members with the
// same name are still separate declarations at separate positions. Both need the owner class,
// which the set-up creates before the test body runs. A helper then sorts the two lists, merges
// them and collects each pair in the order in which the merge reports it, so the expectations fix
// the order as well as the contents.
class homonymousPairsTest : public scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    owner_ = classDecl(u"c");
  }

  const eMemberDeclaration* constant(std::u16string_view name) {
    const eText text = currentRegion().copyText(name);
    return mkMemberDeclaration::constant(
        eConstantInfo::_new(at(++line_, 5), text, owner_, integerType(), mkTerm::noterm()),
        mk_eMemberName(mkName(name)));
  }
  const eMemberDeclaration* predicate(std::u16string_view name) {
    const eText text = currentRegion().copyText(name);
    eArrowTypeInfo* arrowInfo = eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure,
                                                     eCallingConvention::cc_ravave);
    // The type has no argument types, no ellipsis and an empty flow pattern, because these tests
    // vary only the name of a member and whether it is a predicate.
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrowInfo, eTypeExpressionList::_fixed(mkList<eTypeExpression>({})), mkEllipsisType::noellipsis(),
        mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    ePredicateInfo* info = ePredicateInfo::_new(at(++line_, 5), 0, text, owner_, type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  }

  memberPairs pairs(const cc::memberList& first, const cc::memberList& second,
                    cc::pairsWanted wanted = cc::pairsWanted::all) {
    memberPairs found;
    // The merge walks both lists in step, so each is sorted first. The callback answers true after
    // storing a pair, and the merge goes on to the next one.
    cc::_getHomonymousPairs(cc::_getSortedMemberList(first), cc::_getSortedMemberList(second), wanted,
                            [&](const eMemberDeclaration* x, const eMemberDeclaration* y) {
                              found.emplace_back(x, y);
                              return true;
                            });
    return found;
  }

  eClassDeclarationScope* owner_ = nullptr;
};

TEST_F(homonymousPairsTest, EqualNamesArePairedInListOrderAndOthersNever) {
  // Unsorted on purpose: the sort must bring the runs together and keep their order.
  const auto* c = constant(u"c");
  const auto* b1 = constant(u"b");
  const auto* a = constant(u"a");
  const auto* b2 = constant(u"b");
  const auto* d = constant(u"d");
  const auto* c1 = constant(u"c");
  const auto* b = constant(u"b");
  const auto* c2 = constant(u"c");
  // Sorted, the lists are a, b1, b2, c and b, c1, c2, d. Names a and d have no partner; b gives 2
  // x 1 pairs and c gives 1 x 2, with the first list's member leading in each pair.
  EXPECT_EQ(pairs({c, b1, a, b2}, {d, c1, b, c2}), (memberPairs{{b1, b}, {b2, b}, {c, c1}, {c, c2}}));
}

TEST_F(homonymousPairsTest, NamesOrderByCodeUnits) {
  struct nameCase {
    std::u16string first;
    std::u16string second;
    int sign;
  };
  // The first differing unit decides: 'Z' is 90 and 'a' is 97, so Zeta comes first, while U+00E9
  // is 233 and comes after 'z' at 122.
  const nameCase cases[] = {
      {u"abc", u"abd", -1}, {u"ab", u"abc", -1},          {u"Zeta", u"alpha", -1}, // upper case before lower
      {u"b", u"B", 1},      {u"\u00e9t\u00e9", u"zz", 1},                          // beyond ASCII after ASCII
      {u"x", u"x", 0},
  };
  for (const nameCase& test : cases) {
    SCOPED_TRACE(std::string(test.first.begin(), test.first.end()));
    const int order = cc::compareMemberNames(constant(test.first), constant(test.second));
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1: an order of 7 gives 1
    // - 0, an order of -7 gives 0 - 1.
    EXPECT_EQ((order > 0) - (order < 0), test.sign);
  }
}

TEST_F(homonymousPairsTest, NamesDifferingInCaseAreNotPaired) {
  EXPECT_TRUE(pairs({constant(u"size")}, {constant(u"Size")}).empty());
  EXPECT_TRUE(pairs({}, {constant(u"size")}).empty());
}

TEST_F(homonymousPairsTest, TwoPredicatesArePairedOnlyWhenAllPairsAreWanted) {
  const auto* p1 = predicate(u"p");
  const auto* k = constant(u"p");
  const auto* p2 = predicate(u"p");
  const auto* p3 = predicate(u"p");
  const auto* k2 = constant(u"p");
  // The 2 x 3 combinations would give six pairs; p1 with p2 and p1 with p3 join two predicates and
  // drop out, which leaves four. A constant still pairs with a predicate.
  EXPECT_EQ(pairs({p1, k}, {p2, p3, k2}, cc::pairsWanted::notBothPredicates),
            (memberPairs{{p1, k2}, {k, p2}, {k, p3}, {k, k2}}));
  // With the default of all pairs, p1 with p2 is kept beside p1 with k2.
  EXPECT_EQ(pairs({p1}, {p2, k2}).size(), 2u);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
