// The phase 11 driver on hand-built clauses: one clause per family, the passes in their order.
#include "cvxc/Normalize2/normalize2.h"

#include "cutModes.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"
#include "printedTerms.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Clauses are built by hand against a fixture scope, run through the static entry points of
// normalize2, and the printed result is compared with the expected text. SetUp adds the domain
// integer to the scope, so both helpers can name it: declared() makes the predicate a clause is a
// clause of, and typed() gives a variable occurrence the type and binding states that a term
// coming out of earlier analysis would carry. The tests go from the rules on the family itself to
// whole clauses, where the printed order of the goals shows which pass ran before which.
class normalize2Test : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    eTools::cleanup();
    fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  }
  // With the default null result the predicate type has no result, which makes a plain predicate;
  // passing a result type makes a function. The predicate takes exactly one argument.
  const eMemberDeclaration* declared(std::u16string_view name, eMemberKind kind,
                                     const eTypeExpression* argument,
                                     const eTypeExpression* result = nullptr) {
    ePredicateInfo* info = ePredicateInfo::_new(fx.at(20), 1, fx.region().copyText(name), &fx.scope(),
                                                fx.predicateType({argument}, result));
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), kind, mkTerm::noterm());
  }
  // Changes the term in place and hands the same node back, so it can be wrapped around fx.var()
  // inside an expression. The term must be a location. It is marked bound both before and after,
  // so the occurrence reads the variable and does not bind it.
  const eTerm* typed(const eTerm* term) {
    eFormulaInfo* info = as<eTerm::location>(term).info;
    info->setTypeAndContextType(fx.typeName(u"integer"));
    eVariableInfo* occurrence = as<eTerm::location>(term).where->info;
    eBaseInfo* at = eBaseInfo::_new(fx.at(7));
    occurrence->setBindingStateBefore(mkBindingState::boundbs(at));
    occurrence->setBindingStateAfter(mkBindingState::boundbs(at));
    return term;
  }

  handMadeCutModes modes_;
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
};

TEST_F(normalize2Test, aFamilyHoldsOneClause) {
  fx.beginClause(3);
  const eClause* a = fx.clause(u"c", {}, nullptr, fx.call(u"q", {}));
  fx.beginClause(4);
  const eClause* b = fx.clause(u"c", {}, nullptr, fx.call(u"r", {}));
  // The 38 characters compared are the fixed start of the message, up to and including the space
  // after the colon; what follows depends on the clauses.
  EXPECT_EQ(caughtInternalError([&] {
              normalize2::_normalize_clauseFamily(&fx.scope(), mkList<eClause>({a, b}));
            }).substr(0, 38),
            u"More than one clause in clauseFamily: ");
  EXPECT_TRUE(normalize2::_normalize_clauseFamily(&fx.scope(), {}).empty());
  // A clause flagged as erroneous is handed back as the very same node, so no pass has rebuilt it.
  a->info->errorFlag(true);
  EXPECT_EQ(normalize2::_normalize_clause(&fx.scope(), a), a);
}

TEST_F(normalize2Test, theClausePassesCallSubstitutionAndLocationBinding) {
  fx.beginClause(3)->setMemberDeclaration(declared(u"p", eMemberKind::classmember, fx.typeName(u"integer")));
  const eLocation* output =
      fx.clauseInfo()->_mk_argument(fx.typeName(u"integer"), eVariableInfo::_new(fx.at(4)), 1);
  // The body is show(f(X)), bind @1 to X. Call substitution takes the nested call out into A#0,
  // giving bind A#0 to f(X), show(A#0); location binding turns the output bind into a location
  // bind of X to @1 and moves it in front of both.
  const eTerm* body = fx.conj(fx.call(u"show", {fx.call(u"f", {typed(fx.var(u"X"))})}),
                              mkTerm::bind(eBaseInfo::_new(fx.at(5)), output, typed(fx.var(u"X"))));
  const eClause* c = fx.clause(u"p", {}, nullptr, body);
  const eClauseFamily family = normalize2::_normalize_clauseFamily(&fx.scope(), mkList<eClause>({c}));
  ASSERT_EQ(family.size(), 1u);
  EXPECT_EQ(printedTerm(family[0]->body), "location bind X to @1,\nbind A#0 to f(X),\nshow(A#0)");
  EXPECT_TRUE(recordedMessageTexts().empty());
}

// The declaration has one argument and a result, so the input sits at @1 and the result location
// becomes the added argument @2. In the expected text the equals part of the head is gone and the
// nested call g(X) has been taken out into A#0.
TEST_F(normalize2Test, aFunctionClauseReturnsItsResultThroughALastArgumentBeforeLocationBinding) {
  fx.beginClause(3)->setMemberDeclaration(
      declared(u"f", eMemberKind::classmember, fx.typeName(u"integer"), fx.typeName(u"integer")));
  const eLocation* input =
      fx.clauseInfo()->_mk_argument(fx.typeName(u"integer"), eVariableInfo::_new(fx.at(4)), 1);
  const eTerm* result =
      mkTerm::location(eTermInfo::_new(fx.at(6)), mkLocation::resultlocation(eVariableInfo::_new(fx.at(6))));
  const eTerm* body = fx.call(u"show", {fx.call(u"g", {typed(fx.var(u"X"))})});
  const eClause* c = fx.clause(u"f", {mkTerm::location(eTermInfo::_new(fx.at(4)), input)}, result, body);
  EXPECT_EQ(printedClause(normalize2::_normalize_clause(&fx.scope(), c)),
            "\nf(@1, @2) :-\n    bind A#0 to g(X),\n    show(A#0).");
  EXPECT_TRUE(recordedMessageTexts().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
