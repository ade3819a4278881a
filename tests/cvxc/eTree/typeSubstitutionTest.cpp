// Type substitutions: which parameters are stored and under which value, the order and the early
// stop of the entry walk, look-up of absent names, and composition.
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Builds substitutions from parallel lists of parameters and actual types and compares their
// entries as "name=type" texts. The five domains declared in SetUp are the types that the tests
// assign, printed with the prefix "s::". Most checks run make, then the walk in entries, so they
// cover storage and order together.
class typeSubstitutionTest : public entityTest {
protected:
  entityFixture fx{fileRegion()};
  regionGuard guard{fileRegion()};
  void SetUp() override {
    entityTest::SetUp();
    for (const char16_t* name : {u"integer", u"string", u"real", u"symbol", u"char"})
      fx.builtinDomain(name, 4, runtime::TypeKind::signedIntegralType);
  }
  // Each call makes a new variable, so two calls with one name give distinct objects that share
  // only the name.
  const eTypeVariable* parameter(std::u16string_view name, bool scopeParameter = true) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(1)), mkName(name), scopeParameter);
  }
  // The entries as "name=type" texts, in the walk's order.
  static std::vector<std::u16string> entries(const typeSubstitution& s) {
    std::vector<std::u16string> texts;
    // The receiver returns true to go on with the next entry; false would end the walk.
    s._getAll_nd([&](eSymbol name, const eTypeExpression* type) {
      texts.push_back(std::u16string(name) + u"=" + eTools::_typeExpression2Message(type));
      return true;
    });
    return texts;
  }
  // The i-th actual belongs to the i-th parameter, so a parameter that is not stored still uses up
  // its actual.
  typeSubstitution* make(std::initializer_list<const eTypeVariable*> parameters,
                         std::initializer_list<const eTypeExpression*> actuals) {
    const std::vector<const eTypeVariable*> p(parameters);
    const std::vector<const eTypeExpression*> a(actuals);
    return typeSubstitution::_new(fx.at(1), mkList<eTypeVariable>(std::span<const eTypeVariable* const>(p)),
                                  mkList<eTypeExpression>(std::span<const eTypeExpression* const>(a)));
  }
};

TEST_F(typeSubstitutionTest, OnlyScopeParametersAreStoredTheLaterOfTwoNamesWins) {
  const eTypeVariable* anonymous = mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(fx.at(1)));
  // X is no scope parameter and the anonymous one has no name, so "string" and "real" drop out. Q
  // is first integer, then char, and P comes before Q although it was given later.
  typeSubstitution* s =
      make({parameter(u"Q"), parameter(u"X", false), anonymous, parameter(u"P"), parameter(u"Q")},
           {fx.typeName(u"integer"), fx.typeName(u"string"), fx.typeName(u"real"), fx.typeName(u"symbol"),
            fx.typeName(u"char")});
  EXPECT_EQ(entries(*s), (std::vector<std::u16string>{u"P=s::symbol", u"Q=s::char"}));
  // Absent names, before, between and after the stored ones, find nothing.
  for (const char16_t* absent : {u"O", u"PP", u"X", u"Z"}) {
    // PP sorts between P and Q and begins with a stored name; X was passed in but not stored.
    EXPECT_EQ(s->lookUp(mkName(absent).symbol), nullptr) << std::string(absent, absent + 1);
  }
  EXPECT_NE(s->lookUp(mkName(u"Q").symbol), nullptr);
  // The walk stops when the receiver says so.
  int seen = 0;
  // Two entries are stored, so a count of 1 shows that false ended the walk.
  s->_getAll_nd([&](eSymbol, const eTypeExpression*) { return ++seen, false; });
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(make({}, {})->empty());
}

TEST_F(typeSubstitutionTest, ManyParametersKeepTheirOrderWhileTheTableGrows) {
  std::vector<const eTypeVariable*> parameters;
  std::vector<const eTypeExpression*> actuals;
  std::vector<std::u16string> expected;
  // Stored out of the order of their texts, so that the table grows both while appending and
  // while inserting in the middle.
  for (char16_t c : std::u16string_view(u"ACEGIBDFHJ")) {
    parameters.push_back(parameter(std::u16string(1, c)));
    // The type follows the parity of the letter: 'A' is 65 and gets integer, 'B' is 66 and gets
    // string. An entry that lost its type while others were inserted would show up.
    actuals.push_back(fx.typeName(c % 2 ? u"integer" : u"string"));
  }
  for (char16_t c = u'A'; c <= u'J'; ++c)
    expected.push_back(std::u16string(1, c) + (c % 2 ? u"=s::integer" : u"=s::string"));
  typeSubstitution* s = typeSubstitution::_new(
      fx.at(1), mkList<eTypeVariable>(std::span<const eTypeVariable* const>(parameters)),
      mkList<eTypeExpression>(std::span<const eTypeExpression* const>(actuals)));
  EXPECT_EQ(entries(*s), expected);
}

TEST_F(typeSubstitutionTest, CompositionSubstitutesTheValuesOfTheFirst) {
  const eTypeVariable* r = parameter(u"R");
  typeSubstitution* inner = make({r}, {fx.typeName(u"integer")});
  typeSubstitution* outer = make({parameter(u"P")}, {mkTypeExpression::typevariable(r)});
  // P maps to R and R to integer, so P becomes integer. R itself gets no entry in the result.
  EXPECT_EQ(entries(*typeSubstitution::_new_composeSubst(*outer, *inner)),
            (std::vector<std::u16string>{u"P=s::integer"}));
  // Nothing in the first means nothing in the result: the second's entries are not carried over.
  EXPECT_TRUE(typeSubstitution::_new_composeSubst(*typeSubstitution::null(), *inner)->empty());
  const std::vector<const eTypeVariable*> p{parameter(u"P")};
  const std::vector<const eTypeExpression*> a{mkTypeExpression::typevariable(r)};
  // The same composition from the bare lists, without building the outer substitution first.
  typeSubstitution* composed = typeSubstitution::_new_compose(
      fx.at(1), mkList<eTypeVariable>(std::span<const eTypeVariable* const>(p)),
      mkList<eTypeExpression>(std::span<const eTypeExpression* const>(a)), *inner);
  EXPECT_EQ(entries(*composed), (std::vector<std::u16string>{u"P=s::integer"}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
