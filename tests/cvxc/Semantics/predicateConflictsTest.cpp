// The flow and range rules of predicate conflicts, over hand-built flow patterns: which pairs
// of patterns a call cannot tell apart (in both orders), with ellipses and compound flows, and
// which range bounds are equal. The type rules are covered by the programs of
// tests/programs/semantics (predicatesIndistinguishable, valid/predicatesApart and others).
#include "cvxc/Semantics/predicateConflicts.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace cc = conflictChecker;

// Supplies small factories for flows, flow patterns, ellipsis markers, functors and constant
// bounds, from which the tests put together pairs of operands. Those pairs go straight to the two
// conflict functions, which answer true or false, so no source text is parsed. A compound flow
// takes its functor from a member declaration, which therefore has to be made first.
class predicateConflictsTest : public scopeTest {
protected:
  const eFlow* in() { return mkFlow::input(eBaseInfo::_new(at(1, 1))); }
  const eFlow* out() { return mkFlow::output(eBaseInfo::_new(at(1, 1))); }
  // A compound flow whose functor is bound to `declaration`.
  const eFlow* compound(const eMemberDeclaration* declaration,
                        std::initializer_list<const eFlow*> components) {
    eNamedTermInfo* info = eNamedTermInfo::_new(at(1, 1));
    // The functor below is named f in every compound flow, so the binding set here is what tells
    // f(i) from g(i); without it both would look alike.
    info->setMemberDeclaration(declaration);
    return mkFlow::compound(eBaseInfo::_new(at(1, 1)), mk_eFunctor(info, mkName(u"f")),
                            mkList<eFlow>(components));
  }
  const eMemberDeclaration* functor(std::u16string_view name) {
    eFunctorInfo* info = eFunctorInfo::_new(at(++functorLine_, 5), 1, currentRegion().copyText(name), nullptr,
                                            mkTypeExpression::notypeexpression());
    return mkMemberDeclaration::functor(info, mk_eMemberName(mkName(name)));
  }
  const eFlowPattern* pattern(std::initializer_list<const eFlow*> flows) {
    return mkFlowPattern::flowpattern(mkList<eFlow>(flows));
  }
  const eFlowPattern* anyflow() { return mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(at(1, 1))); }
  // This pattern lists no flows of its own. The table expects it to conflict with an empty list
  // when neither side has an ellipsis, and with (i) when an ellipsis stands beside it.
  const eFlowPattern* allin() { return mkFlowPattern::allin(at(1, 1)); }
  const eEllipsisType* ellipsis() { return mkEllipsisType::ellipsis(eBaseInfo::_new(at(1, 1))); }
  const eEllipsisType* none() { return mkEllipsisType::noellipsis(); }
  // Each call makes a new term, so two bounds of 5 are different objects and can be found equal
  // only by their value.
  const eTerm* integral(std::int64_t value) {
    return mkTerm::constant(eTermInfo::_new(at(1, 1)), mkLiteral::integral({value, true}));
  }

  std::uint32_t functorLine_ = 10;
};

TEST_F(predicateConflictsTest, FlowPatternsConflictByTheFlowListRule) {
  const eMemberDeclaration* f = functor(u"f");
  const eMemberDeclaration* g = functor(u"g");
  // The ellipsis is held beside its pattern, not inside it, so the same flow list can be tried
  // both closed and open-ended.
  struct row {
    const char* what;
    const eFlowPattern* a;
    const eEllipsisType* aEllipsis;
    const eFlowPattern* b;
    const eEllipsisType* bEllipsis;
    bool conflict;
  };
  // In (i,o) against (i), the first flows agree but the lengths 2 and 1 differ, so there is no
  // conflict; an ellipsis on the shorter side covers the remaining o and makes it one. It does not
  // help (o,o) against (i, ...), where the first position already differs.
  const row rows[] = {
      {"(i) and (i)", pattern({in()}), none(), pattern({in()}), none(), true},
      {"(i) and (o)", pattern({in()}), none(), pattern({out()}), none(), false},
      {"(o) and (o)", pattern({out()}), none(), pattern({out()}), none(), true},
      {"(i) and anyflow", pattern({in()}), none(), anyflow(), none(), true},
      {"two empty lists", pattern({}), none(), allin(), none(), true},
      {"(i,o) and (i)", pattern({in(), out()}), none(), pattern({in()}), none(), false},
      {"(i,o) and (i, ...)", pattern({in(), out()}), none(), pattern({in()}), ellipsis(), true},
      {"(o,o) and (i, ...)", pattern({out(), out()}), none(), pattern({in()}), ellipsis(), false},
      {"allin and (i) with an ellipsis", allin(), ellipsis(), pattern({in()}), none(), true},
      {"f(i) and f(i)", pattern({compound(f, {in()})}), none(), pattern({compound(f, {in()})}), none(), true},
      {"f(i) and f(o)", pattern({compound(f, {in()})}), none(), pattern({compound(f, {out()})}), none(),
       false},
      {"f(i) and g(i)", pattern({compound(f, {in()})}), none(), pattern({compound(g, {in()})}), none(),
       false},
      {"f(i) and i", pattern({compound(f, {in()})}), none(), pattern({in()}), none(), false},
      // Components of a compound flow end without an ellipsis, whatever the patterns say.
      {"f(i,o) and f(i)", pattern({compound(f, {in(), out()})}), ellipsis(), pattern({compound(f, {in()})}),
       ellipsis(), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(cc::isConflictFlowPatterns(r.a, r.aEllipsis, r.b, r.bEllipsis), r.conflict);
    // Patterns and ellipses are swapped together, so each one keeps its own ellipsis and the
    // answer must not depend on the order of the operands.
    EXPECT_EQ(cc::isConflictFlowPatterns(r.b, r.bEllipsis, r.a, r.aEllipsis), r.conflict);
  }
}

TEST_F(predicateConflictsTest, RangeBoundsAreEqualWhenBothAbsentOrEqualConstants) {
  const eTerm* absent = mkTerm::noterm();
  // This bound is a name, not a literal, so it offers no constant to compare.
  const eTerm* computed = mkTerm::namedterm(eTermInfo::_new(at(1, 1)), mkScopeExprOpt::noscope(),
                                            mk_eSelector(eNamedTermInfo::_new(at(1, 1)), mkName(u"limit")));
  // Two separately requested absent bounds count as equal, as for two ranges that are both open on
  // that side.
  EXPECT_TRUE(cc::isEqualRangeBounds(absent, mkTerm::noterm()));
  EXPECT_TRUE(cc::isEqualRangeBounds(integral(5), integral(5)));
  EXPECT_FALSE(cc::isEqualRangeBounds(integral(5), integral(6)));
  // An absent bound against a present one is unequal, and the next line asks the same with the
  // sides exchanged.
  EXPECT_FALSE(cc::isEqualRangeBounds(absent, integral(5)));
  EXPECT_FALSE(cc::isEqualRangeBounds(integral(5), absent));
  // A bound that is not a constant equals nothing, not even itself.
  EXPECT_FALSE(cc::isEqualRangeBounds(computed, computed));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
