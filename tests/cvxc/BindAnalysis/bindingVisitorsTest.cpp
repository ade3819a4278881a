// The term visitors of binding analysis: occurrence reports, all-input flow patterns, the flow of
// call arguments and the binding state of terms.
#include "bindingStateText.h"
#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"
#include "cvxc/BindAnalysis/bindingAnalyzer.h"
#include "cvxc/BindAnalysis/flowAnalyzer.h"
#include "cvxc/BindAnalysis/flowBinderSimple.h"
#include "cvxc/BindAnalysis/usageBinder.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <functional>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using basicTypes::predicateMode;
using bindAnalysis::bindingAnalyzer;
using bindAnalysis::flowAnalyzer;
using bindAnalysis::flowBinderSimple;
using bindAnalysis::usageBinder;

// Holds the declarations the tests' terms refer to: a functor s/2, a fact f/1 with a separate
// functor declaration of the same name, and a predicate p. The helpers attach by hand the name
// resolution and the variable states that the visitors read, so each visitor can be run alone on a
// small term.
class bindingVisitorsTest : public entityTest {
protected:
  // The order matters: the fact's info must exist before the functor made from it, and only then
  // can the fact be linked to that functor.
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(2);
    functorS = mkMemberDeclaration::functor(
        eFunctorInfo::_new(fx.at(20), 2, u"s", &fx.scope(), fx.typeName(u"d")), mk_eMemberName(mkName(u"s")));
    factInfo = eFactInfo::_new(fx.at(21), 1, u"f", &fx.scope(), fx.predicateType({}),
                               predicateMode::pm_nondeterm, eMemberKind::classmember);
    fact = mkMemberDeclaration::fact(factInfo, mk_eMemberName(mkName(u"f")), eMemberKind::classmember);
    // Shares the name f with the fact, so a name can resolve to the fact, to this functor or to
    // both.
    factFunctor = mkMemberDeclaration::functor(
        eFunctorInfo::_new_FactOrFactVariable(fx.at(22), 1, u"f", &fx.scope(), fx.typeName(u"db"), factInfo),
        mk_eMemberName(mkName(u"f")));
    // Closes the link in the other direction. The cast is unchecked and holds because factFunctor
    // was built just above with an eFunctorInfo.
    factInfo->factFunctor(static_cast<eFunctorInfo*>(factFunctor->info));
    predicateP = fx.predicate(u"p", fx.predicateType({}));
  }

  // An application of the name, which resolves to the declarations in order.
  const eTerm* applied(std::u16string_view name,
                       std::initializer_list<const eMemberDeclaration*> declarations,
                       std::initializer_list<const eTerm*> arguments) {
    // The declarations need not match the name: the tests apply g and f to the declaration of p.
    const eTerm* callee = fx.name(name);
    std::vector<const declSubst*> candidates;
    for (const eMemberDeclaration* d : declarations)
      candidates.push_back(mk_declSubst(d, typeSubstitution::null()));
    // Puts the candidates on the callee's selector, so the name counts as resolved once the
    // application is built.
    as<eTerm::namedterm>(callee).selector->info->declSubstList(
        mkList<declSubst>(std::span<const declSubst* const>(candidates)));
    return fx.apply(callee, arguments);
  }
  // A variable occurrence with its binding state before it and its transition.
  const eTerm*
  occurrence(std::u16string_view name, bool freeBefore,
             eVariableInfo::bindingTransition transition = eVariableInfo::bindingTransition::beingbound) {
    const eTerm* term = fx.var(name);
    eVariableInfo* info = as<eTerm::location>(term).where->info;
    // Transition and earlier state are set independently, so a test can describe a variable that
    // is bound before and still being rebound. The default transition suits the free occurrences,
    // which pass a name and true only.
    info->setBindingTransition(transition);
    info->setBindingStateBefore(freeBefore ? mkBindingState::freebs(info) : mkBindingState::boundbs(info));
    return term;
  }

  // Declared before fx, so it is constructed first and destroyed last.
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  const eMemberDeclaration* functorS = nullptr;
  eFactInfo* factInfo = nullptr;
  const eMemberDeclaration* fact = nullptr;
  const eMemberDeclaration* factFunctor = nullptr;
  const eMemberDeclaration* predicateP = nullptr;
};

TEST_F(bindingVisitorsTest, occurrencesAreReportedWithTheirContext) {
  std::vector<std::pair<std::u16string, usageBinder::usageContext>> reported;
  // The assertion makes sure the location is a named variable before its name is read. Within the
  // lambda a failure ends this callback only, not the test.
  usageBinder binder([&](const eLocation* location, usageBinder::usageContext context) {
    ASSERT_TRUE(is<eLocation::variablename>(location));
    reported.emplace_back(as<eLocation::variablename>(location).name.text, context);
  });
  auto test = [&](std::u16string_view name) {
    return mkTerm::boundnessoperation(eBoundnessInfo::_new_free(fx.at(30)), eVariableInfo::_new(fx.at(30)),
                                      mkName(name));
  };
  // The three tests come first and the call last, each name in its own goal, so the order of the
  // reports shows the order of the walk.
  binder.visit(fx.conj(
      test(u"_"), fx.conj(test(u"..."), fx.conj(test(u"X"), applied(u"p", {predicateP}, {fx.var(u"X")})))));
  using C = usageBinder::usageContext;
  // "_" and "..." give no report. X gives two, the first from the boundness test and the second
  // from the argument of p.
  const std::vector<std::pair<std::u16string, C>> expected = {{u"X", C::uc_boundnessoperation},
                                                              {u"X", C::uc_others}};
  EXPECT_EQ(reported, expected);
}

TEST_F(bindingVisitorsTest, constantExpressionsGetAllInputFlowPatterns) {
  // The nested call g(1) is the first argument of f, so a single bindFlow on the outer term has to
  // reach both calls.
  const eTerm* inner = applied(u"g", {predicateP}, {fx.integer(1)});
  const eTerm* outer = applied(u"f", {predicateP}, {inner, fx.integer(2)});
  flowBinderSimple().bindFlow(outer);
  // Joins the flows without a separator, one letter for each plain argument.
  auto flows = [](const eTerm* call) {
    const eFlowPattern* pattern = as<eTerm::termapplication>(call).info->_getFlowPattern();
    std::string text;
    for (const eFlow* f : as<eFlowPattern::flowpattern>(pattern).flows) text += flowText(f);
    return text;
  };
  // g(1) counts as one input of f and the constant 2 as the other.
  EXPECT_EQ(flows(outer), "ii");
  EXPECT_EQ(flows(inner), "i");
}

TEST_F(bindingVisitorsTest, flowsOfArguments) {
  struct row {
    const char* name;
    // A function rather than a term, so each term is built only when the loop reaches its row.
    std::function<const eTerm*()> term;
    const char* expected;
  };
  using T = eVariableInfo::bindingTransition;
  const row rows[] = {
      {"a constant", [&] { return fx.integer(1); }, "i"},
      {"a binary constant whose last byte is a free variable",
       [&] {
         // The constant 1 alone would be an input; the free X makes the whole binary an output.
         return mkTerm::constant(eTermInfo::_new(fx.at(3)),
                                 mkLiteral::binary(mkList<eTerm>({fx.integer(1), occurrence(u"X", true)})));
       },
       "o"},
      {"a free variable", [&] { return occurrence(u"X", true); }, "o"},
      {"a bound variable", [&] { return occurrence(u"X", false, T::boundtobound); }, "i"},
      {"a variable being rebound", [&] { return occurrence(u"X", false, T::beingrebound); }, "o"},
      {"a call with a free argument", [&] { return applied(u"p", {predicateP}, {occurrence(u"X", true)}); },
       "i"},
      {"a functor value with a free variable and a constant",
       [&] {
         // Components keep the order of the arguments: the free X gives "o" and the constant 1
         // gives "i".
         return applied(u"s", {functorS}, {occurrence(u"X", true), fx.integer(1)});
       },
       "s(o,i)"},
      {"a functor value inside a functor value",
       [&] {
         // The inner value stays a compound within the outer one instead of being reduced to a
         // single letter.
         return applied(u"s", {functorS},
                        {applied(u"s", {functorS}, {occurrence(u"Y", true), fx.integer(1)}), fx.integer(2)});
       },
       "s(s(o,i),i)"},
      {"a fact functor outside fact operations",
       [&] { return applied(u"f", {factFunctor}, {occurrence(u"X", true)}); }, "f(o)"},
  };
  for (const row& r : rows) EXPECT_EQ(flowText(flowAnalyzer::_getFlow(r.term())), r.expected) << r.name;
}

TEST_F(bindingVisitorsTest, theFactOfAFactOperationIsAnInputWhileItsFunctorValuesStayCompound) {
  // The flow of a fact operation is the one its last visited part set: the test term's.
  const eTerm* sValue = applied(u"s", {functorS}, {occurrence(u"X", true), fx.integer(1)});
  // Builds f(s(X,1)). Both checks below use this one term, and the second asks for the flow of the
  // very sValue nested in it.
  const eTerm* factTerm = applied(u"f", {factFunctor}, {sValue});
  flowAnalyzer analyzer;
  const eTerm* assertion =
      mkTerm::factoperation(eTermInfo::_new(fx.at(40)), factTerm, mkFactLocation::nolocation(),
                            mkTerm::noterm(), eFactOperationKind::assertiona);
  // As a term the assertion is a plain input, although the fact in it holds a free variable.
  EXPECT_EQ(flowText(analyzer._doGetFlow(assertion)), "i");
  // The fact term walked in the fact-term context: the fact itself is an input.
  analyzer.doVisit_factTerm(factTerm);
  // Asked of the same analyzer after the walk: the free X within the fact still shows as an output
  // component.
  EXPECT_EQ(flowText(analyzer._doGetFlow(sValue)), "s(o,i)");
}

TEST_F(bindingVisitorsTest, bindingStatesOfTerms) {
  // _insert returns the map that holds the new entry, so its result is what the rows use. B is the
  // only name in it: B reads as bound, and X, which is absent, as free.
  bindAnalysisSeenMap::seen map =
      bindAnalysisSeenMap::_insert(bindAnalysisSeenMap::empty, runtime::InsertSymbol(u"B"),
                                   mkBindingState::boundbs(eBaseInfo::_new(fx.at(1))));
  struct row {
    const char* name;
    std::function<const eTerm*()> term;
    const char* expected;
  };
  const row rows[] = {
      {"a variable the map does not hold", [&] { return fx.var(u"X"); }, "f"},
      {"a variable the map holds", [&] { return fx.var(u"B"); }, "b"},
      {"the anonymous variable",
       [&] {
         // It has no name to look up in the map, and its state is free.
         return mkTerm::location(eTermInfo::_new(fx.at(3)),
                                 mkLocation::anonymous(eVariableInfo::_new(fx.at(3))));
       },
       "f"},
      {"a functor value with two variables",
       [&] {
         // X is missing from the map and B is in it, hence free and then bound.
         return applied(u"s", {functorS}, {fx.var(u"X"), fx.var(u"B")});
       },
       "s(f,b)"},
      {"a call", [&] { return applied(u"p", {predicateP}, {fx.var(u"X")}); }, "b"},
      {"a conversion of a free variable",
       [&] {
         // The result of a conversion is bound even though its operand X is free.
         return mkTerm::conversionoperation(eConversionInfo::_new_Convert(fx.at(3)), nullptr, fx.var(u"X"));
       },
       "b"},
      {"a constant", [&] { return fx.integer(1); }, "b"},
      {"a binary constant whose last byte is a free variable",
       [&] {
         // One free element is enough to make the binary free, matching the "o" it gets in the
         // flow test.
         return mkTerm::constant(eTermInfo::_new(fx.at(3)),
                                 mkLiteral::binary(mkList<eTerm>({fx.integer(1), fx.var(u"X")})));
       },
       "f"},
      {"a fact name that also resolves to its functor",
       [&] {
         // In the expected text the first f is the functor's name and the second the state of X.
         return applied(u"f", {fact, factFunctor}, {fx.var(u"X")});
       },
       "f(f)"},
      {"a fact name without its functor",
       [&] {
         // The second candidate is s, not the fact's own functor, so the application is bound like
         // the call of p and has no compound state.
         return applied(u"f", {fact, functorS}, {fx.var(u"X")});
       },
       "b"},
  };
  for (const row& r : rows)
    EXPECT_EQ(stateText(bindingAnalyzer::_getBindingState(r.term(), map)), r.expected) << r.name;
  // Uses the same candidates as the row above whose state is a compound.
  EXPECT_TRUE(
      bindingAnalyzer::isFunctorOrFactApplication(applied(u"f", {fact, factFunctor}, {fx.var(u"X")})));
  // Neither a predicate call nor a bare variable qualifies.
  EXPECT_FALSE(bindingAnalyzer::isFunctorOrFactApplication(applied(u"p", {predicateP}, {})));
  EXPECT_FALSE(bindingAnalyzer::isFunctorOrFactApplication(fx.var(u"X")));
}

TEST_F(bindingVisitorsTest, locationsOfNormalisedTreesAreRefused) {
  // Refers to an argument by its number, 1, instead of by a variable name.
  const eTerm* argument =
      mkTerm::location(eTermInfo::_new(fx.at(3)), mkLocation::argument(eVariableInfo::_new(fx.at(3)), 1));
  // Only the fixed start of the message is searched for, so the text after the colon may change
  // without breaking the test.
  EXPECT_NE(caughtInternalError([&] {
              bindingAnalyzer::_getBindingState(argument, bindAnalysisSeenMap::empty);
            }).find(u"Unsupported location before normalization: "),
            std::u16string::npos);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
