// Tentative changes are taken back exactly: random bindings (through unification) and bound
// changes under nested undo sources, sent in reverse order, restore each level's snapshot.
// Also the meta-variable sets, which compare members through their chains of bindings.
#include "cvxc/TypeAnalysis/eTypeMetaVariableInfoSet.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "typeAnalysisTestSupport.h"

#include <random>

namespace cvx::compiler::eTree::testing {
namespace {

namespace tu = typeUnification;
namespace vs = eTypeMetaVariableInfoSet;
using bound = eTypeMetaVariableInfo::bound;

class undoPropertyTest : public typeAnalysisTest {};

struct variableState {
  const eTypeExpression* binding;
  std::vector<bound> lower;
  std::vector<bound> upper;
  friend bool operator==(const variableState& a, const variableState& b) {
    const auto same = [](const std::vector<bound>& x, const std::vector<bound>& y) {
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].type != y[i].type || x[i].kind != y[i].kind || x[i].literal != y[i].literal) return false;
      return true;
    };
    return a.binding == b.binding && same(a.lower, b.lower) && same(a.upper, b.upper);
  }
};

std::vector<variableState> snapshot(const std::vector<const eTypeExpression*>& variables) {
  std::vector<variableState> states;
  for (const eTypeExpression* v : variables) {
    eTypeMetaVariableInfo* i = as<eTypeExpression::typemetavariable>(v).info;
    eTypeMetaVariableInfo::boundList lower, upper;
    i->getBounds(lower, upper);
    variableState state{i->_tryGetType(), {}, {}};
    for (const bound* b : lower) state.lower.push_back(*b);
    for (const bound* b : upper) state.upper.push_back(*b);
    states.push_back(state);
  }
  return states;
}

TEST_F(undoPropertyTest, nestedSourcesSentInReverseRestoreEachSnapshot) {
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  const std::vector<const eTypeExpression*> ground = {t(u"integer"), t(u"string"), t(u"real"),
                                                      t(u"unsigned")};
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::vector<const eTypeExpression*> variables;
    for (int i = 0; i < 12; ++i) variables.push_back(meta(u"P"));
    const auto pick = [&](const auto& from) { return from[random() % from.size()]; };
    const auto someType = [&]() -> const eTypeExpression* {
      switch (random() % 4) {
      case 0:
        return pick(variables);
      case 1:
        return application(list, {pick(variables)});
      default:
        return pick(ground);
      }
    };
    const std::uint32_t depth = 1 + random() % 5;
    std::vector<std::unique_ptr<eUndoSource>> sources;
    std::vector<std::vector<variableState>> before;
    for (std::uint32_t level = 0; level < depth; ++level) {
      before.push_back(snapshot(variables));
      sources.push_back(std::make_unique<eUndoSource>());
      eUndoSource& source = *sources.back();
      for (int change = 0; change < 8; ++change) {
        const eTypeExpression* v = pick(variables);
        if (random() % 2) {
          tu::tryUnify(source, v, someType()); // a failure changes nothing
        } else {
          const bound* b =
              fileRegion().make<bound>(bound{eTypeMetaVariableInfo::literalSubtype::normal,
                                             random() % 2 ? eTypeMetaVariableInfo::boundKind::upper
                                                          : eTypeMetaVariableInfo::boundKind::lower,
                                             pick(ground), cursor{}});
          as<eTypeExpression::typemetavariable>(v).info->setBounds(
              source, mkList<bound>({b}), random() % 2 ? mkList<bound>({b}) : eList<bound>{});
        }
      }
    }
    for (std::uint32_t level = depth; level-- > 0;) {
      sources[level]->sendAction();
      ASSERT_TRUE(snapshot(variables) == before[level]) << "seed " << seed << " level " << level;
    }
  }
}

TEST_F(undoPropertyTest, setsCompareThroughBindingChains) {
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  const eTypeExpression* c = meta(u"C");
  vs::set s = vs::_insert(info(a), {});
  s = vs::_insert(info(b), s);
  EXPECT_EQ(s, (vs::set{info(b), info(a)}));
  ASSERT_TRUE(tu::tryUnify(a, c)); // A now stands for C
  EXPECT_EQ(vs::_effective_var(info(a)), info(c));
  EXPECT_TRUE(vs::isMember(info(c), s));
  EXPECT_FALSE(vs::isMember(info(a), s));
  EXPECT_EQ(vs::_insert(info(c), s), s);
  EXPECT_EQ(vs::_union(s, s), (vs::set{info(b), info(c)}));
  EXPECT_TRUE(vs::isIntersecting(vs::set{info(c)}, s));
  EXPECT_FALSE(vs::isIntersecting(vs::set{info(c)}, vs::set{info(b)}));
  EXPECT_EQ(vs::_union(vs::set{info(a)}, vs::set{info(b)}), (vs::set{info(c), info(b)}));

  // Bound variables are followed into their types; arrow types with a free list add only the
  // variables of their return type.
  const eTypeExpression* d = meta(u"D");
  ASSERT_TRUE(tu::tryUnify(d, t(u"integer")));
  EXPECT_TRUE(vs::_addVariables(d, {}).empty());
  EXPECT_EQ(vs::_addVariables(a, {}), (vs::set{info(c)}));
  const eTypeExpression* r = meta(u"R");
  const eTypeExpression* freeArrow =
      mkTypeExpression::arrowtype(eArrowTypeInfo::_new_instance(cursor{}), eTypeExpressionList::_free(),
                                  mkEllipsisType::noellipsis(), r, mkFlowPattern::allin(cursor{}));
  EXPECT_EQ(vs::_addVariables(freeArrow, {}), (vs::set{info(r)}));
  const eMemberDeclaration* list = domain(u"list", mkTypeExpression::notypeexpression());
  EXPECT_EQ(vs::_addVariables(application(list, {b, box(r), b}), {}), (vs::set{info(r), info(b)}));
  // Parameters are met in their order, also past the walk's in-place room: each variable is put
  // in front, so the set holds them last first.
  std::vector<const eTypeExpression*> parameters;
  vs::set lastFirst;
  for (int k = 0; k < 40; ++k) {
    parameters.push_back(meta(u"W"));
    lastFirst = vs::_insert(info(parameters.back()), lastFirst);
  }
  EXPECT_EQ(vs::_addVariables(mkTypeExpression::typeapplication(
                                  named(list), mkList<eTypeExpression>(
                                                   std::span<const eTypeExpression* const>(parameters))),
                              {}),
            lastFirst);
  // Two types' variables gathered into one set, as an isle is begun for a constraint between them:
  // the second type's new variables go in front of the first's, and one they share stays once.
  vs::set gathered;
  vs::addVariablesInPlace(application(list, {b, r}), gathered);
  vs::addVariablesInPlace(application(list, {a, r, parameters[0]}), gathered);
  EXPECT_EQ(gathered, (vs::set{info(parameters[0]), info(c), info(r), info(b)}));

  const auto first = vs::tryTakeFirst(s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, info(b));
  EXPECT_EQ(first->second, (vs::set{info(a)}));
  EXPECT_FALSE(vs::tryTakeFirst({}));
  EXPECT_EQ(vs::_remove(s, info(a)), (vs::set{info(b)}));
}

TEST_F(undoPropertyTest, longSetsFindAnUnboundVariableAtEveryPlace) {
  // Sets are read in blocks: each size puts the variables at every place of a block and of the
  // stretch after the last whole block; variables past the size are not members.
  std::vector<eTypeMetaVariableInfo*> variables;
  for (int k = 0; k < 70; ++k) variables.push_back(info(meta(u"V")));
  for (const std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65}) {
    const vs::set s(variables.begin(), variables.begin() + static_cast<std::ptrdiff_t>(size));
    for (std::size_t k = 0; k < variables.size(); ++k)
      EXPECT_EQ(vs::isMember(variables[k], s), k < size) << "size " << size << " variable " << k;
  }
}

TEST_F(undoPropertyTest, membershipFollowsAChainAsItIsBuiltAndTakenBack) {
  const eTypeExpression* a = meta(u"A");
  const eTypeExpression* b = meta(u"B");
  const eTypeExpression* c = meta(u"C");
  const vs::set s{info(a)};
  // The members that stand for s at each stage, and the variables that do not.
  const auto expectOnly = [&](const eTypeExpression* member, std::vector<const eTypeExpression*> others) {
    EXPECT_TRUE(vs::isMember(info(member), s)) << text(member);
    for (const eTypeExpression* other : others) EXPECT_FALSE(vs::isMember(info(other), s)) << text(other);
  };
  {
    eUndoSource outer;
    ASSERT_TRUE(info(a)->trySetType(outer, b));
    {
      eUndoSource inner;
      ASSERT_TRUE(info(b)->trySetType(inner, c));
      expectOnly(c, {a, b});
      inner.sendAction();
    }
    expectOnly(b, {a, c});
    outer.sendAction();
  }
  expectOnly(a, {b, c});
  // C was the end of a chain and is no longer: another chain can end there again.
  const eTypeExpression* d = meta(u"D");
  eUndoSource again;
  ASSERT_TRUE(info(d)->trySetType(again, c));
  EXPECT_TRUE(vs::isMember(info(c), vs::set{info(d)}));
  EXPECT_FALSE(vs::isMember(info(c), s));
  again.sendAction();
}

} // namespace
} // namespace cvx::compiler::eTree::testing
