// Deep input on a small stack: types nested 100,000 deep unify, a bound travels down a chain of
// 20,000 related variables, an isle of 300 variables is reduced and resolved, and a chain of
// bindings 100,000 long is followed.
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "smallStack.h"
#include "typeAnalysisTestSupport.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace tc = typeConstraint;
namespace tci = typeConstraintIsle;
using M = eTypeMetaVariableInfo::literalSubtype;

class deepInputTest : public typeAnalysisTest {};

TEST_F(deepInputTest, deepTypesLongChainsAndLargeIsles) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  onSmallStack([&] {
    regionGuard guard(fileRegion());
    // list(list(...(V)...)) against list(list(...(integer)...)).
    const eTypeExpression* v = meta(u"V");
    const eTypeExpression* left = v;
    const eTypeExpression* right = t(u"integer");
    for (int k = 0; k < 100000; ++k) {
      left = application(list, {left});
      right = application(list, {right});
    }
    EXPECT_TRUE(typeUnification::tryUnify(left, right));
    EXPECT_EQ(text(binding(v)), "integer");

    // V0 <: V1 <: ... <: V20000, then an upper bound on the last reaches the first.
    std::vector<const eTypeExpression*> chain;
    tci::isle i = tci::isle::working({}, {}, {});
    chain.push_back(meta(u"C"));
    for (int k = 1; k <= 20000; ++k) {
      chain.push_back(meta(u"C"));
      i = tc::_reduceIsle_subType(M::normal, w().fx.at(1), chain[k - 1], chain[k], i);
    }
    i = tc::_reduceIsle_subType(M::normal, w().fx.at(2), chain.back(), t(u"real"), i);
    ASSERT_FALSE(i.isConflict());
    EXPECT_EQ(tci::_getUpperBounds(info(chain.front())).size(), 1u);

    // A chain of bindings B0 -> B1 -> ... -> B100000.
    std::vector<const eTypeExpression*> bound;
    bound.push_back(meta(u"B"));
    for (int k = 1; k <= 100000; ++k) {
      bound.push_back(meta(u"B"));
      ASSERT_TRUE(typeUnification::tryUnify(bound[k - 1], bound[k]));
    }
    EXPECT_EQ(eTypeMetaVariableInfoSet::_effective_var(info(bound.front())), info(bound.back()));

    // An isle of 300 variables with literal lower bounds is reduced and resolved.
    tci::isle large = tci::isle::working({}, {}, {});
    for (int k = 0; k < 300; ++k) {
      const eTypeExpression* x = meta(u"X");
      large = tc::_reduceIsle_subType(M::literal, w().fx.at(3), t(u"$integerUnsignedLiteral"), x, large);
    }
    tc::resolveIsle(large);
    EXPECT_TRUE(diagnostics().empty());
  });
}

} // namespace
} // namespace cvx::compiler::eTree::testing
