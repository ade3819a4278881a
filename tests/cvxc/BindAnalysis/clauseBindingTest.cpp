// Phase 6 on hand-built clauses of a predicate without arguments: the diagnostics of variable use,
// the states recorded on occurrences and the flow patterns of calls.
#include "bindingStateText.h"
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis/bindAnalysisClause.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"
#include "printedTerms.h"
#include "smallStack.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class clauseBindingTest : public entityTest {
protected:
  // Analyses `run() :- body` and gives the diagnostics as "c<code> <text>".
  std::vector<std::string> analyse(const std::function<const eTerm*()>& body) {
    messageMgr::reset();
    fx.beginClause(3)->setMemberDeclaration(fx.predicate(u"run", fx.predicateType({})));
    const eTerm* term = body();
    const eClause* clause =
        mk_eClause(fx.clauseInfo(), mk_eClauseName(eBaseInfo::_new(fx.at(3)), mkName(u"run")), {},
                   mkTerm::noterm(), term);
    analysed = bindAnalysis::_bindAnalyze_eClauseFamily(mkList<eClause>({clause}))[0];
    return recordedMessageTexts();
  }
  const eTerm* call(std::u16string_view name, std::initializer_list<const eTerm*> arguments) {
    return fx.call(name, arguments);
  }
  const eTerm* failTerm() { return mkTerm::failterm(eBaseTermInfo::_new(fx.at(20))); }
  const eTerm* succeedTerm() { return mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(21))); }
  const eTerm* disjunction(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(fx.at(22)), a, b);
  }
  const eTerm* boundTest(std::u16string_view name) {
    return mkTerm::boundnessoperation(eBoundnessInfo::_new_bound(fx.at(23)), eVariableInfo::_new(fx.at(23)),
                                      mkName(name));
  }

  // A value of the functor s/2 of a domain d.
  const eTerm* sValue(std::initializer_list<const eTerm*> arguments) {
    if (!functorS_)
      functorS_ =
          mkMemberDeclaration::functor(eFunctorInfo::_new(fx.at(20), 2, u"s", &fx.scope(), fx.typeName(u"d")),
                                       mk_eMemberName(mkName(u"s")));
    const eTerm* callee = fx.name(u"s");
    as<eTerm::namedterm>(callee).selector->info->declSubstList(
        mkList<declSubst>({mk_declSubst(functorS_, typeSubstitution::null())}));
    return fx.apply(callee, arguments);
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  const eClause* analysed = nullptr;
  const eMemberDeclaration* functorS_ = nullptr;
};

TEST_F(clauseBindingTest, diagnosticsOfVariableUse) {
  using V = std::vector<std::string>;
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    V expected;
  };
  const row rows[] = {
      {"two unbound variables unified",
       [&] { return fx.conj(fx.unify(fx.var(u"X"), fx.var(u"Y")), call(u"use", {fx.var(u"X")})); },
       V{"c609 Variable 'X' is not completely bound", "c609 Variable 'Y' is not completely bound",
         "c507 Unused variable: 'Y'"}},
      {"an output never used", [&] { return call(u"get", {fx.var(u"N")}); }, V{"c507 Unused variable: 'N'"}},
      {"an output used", [&] { return fx.conj(call(u"get", {fx.var(u"N")}), call(u"use", {fx.var(u"N")})); },
       V{}},
      {"code behind fail", [&] { return fx.conj(failTerm(), call(u"use", {fx.integer(1)})); },
       V{"c651 Unreachable or excessive code (removed by the optimization)"}},
      {"an underscore variable used twice",
       [&] { return fx.conj(call(u"get", {fx.var(u"_N")}), call(u"use", {fx.var(u"_N")})); },
       V{"c313 Variable '_N' is used more than once"}},
      {"an underscore variable used once", [&] { return call(u"get", {fx.var(u"_N")}); }, V{}},
      {"an underscore variable bound again after a negation",
       [&] {
         return fx.conj(mkTerm::notterm(eFormulaInfo::_new(fx.at(24)), call(u"get", {fx.var(u"_N")})),
                        call(u"get", {fx.var(u"_N")}));
       },
       V{"c313 Variable '_N' is used more than once"}},
      {"a variable met only inside a binary constant",
       [&] {
         return call(u"use",
                     {mkTerm::constant(eTermInfo::_new(fx.at(25)),
                                       mkLiteral::binary(mkList<eTerm>({fx.integer(1), fx.var(u"X")})))});
       },
       V{"c609 Variable 'X' is not completely bound", "c507 Unused variable: 'X'"}},
      {"a variable bound to a functor value with a free part",
       [&] {
         return fx.conj(fx.unify(fx.var(u"X"), sValue({fx.var(u"Y"), fx.integer(1)})),
                        call(u"use", {fx.var(u"X")}));
       },
       V{"c609 Variable 'X' is not completely bound", "c609 Variable 'Y' is not completely bound",
         "c507 Unused variable: 'Y'"}},
      {"bound/1 after a branch that binds in one alternative only",
       [&] {
         return fx.conj(disjunction(succeedTerm(), call(u"get", {fx.var(u"X")})),
                        fx.conj(fx.unify(fx.var(u"X"), fx.integer(1)), boundTest(u"X")));
       },
       V{"c648 Unable to determine boundness of variable 'X' in 'free/1' or 'bound/1'"}},
  };
  for (const row& r : rows) EXPECT_EQ(analyse(r.body), r.expected) << r.name;
}

// Variables that a nested body binds: a findall goal's variables may not be used after it, a
// try-finally body's not in its finally part.
TEST_F(clauseBindingTest, variablesOfNestedBodiesUsedLater) {
  auto findall = [&](const eTerm* collected, const eTerm* goal) {
    return mkTerm::findalloperation(eTermInfo::_new(fx.at(30)), collected,
                                    mkTerm::cutscope(eFormulaInfo::_new(fx.at(30)), goal));
  };
  auto use = [&](std::u16string_view name) { return call(u"use", {fx.var(name)}); };
  using V = std::vector<std::string>;
  const std::string findallReuse =
      "c652 Illegal use of variable 'Y' (bound in 'findall' or list comprehension)";
  // After a dropped branch the variable's usages include an occurrence that was never bound: the
  // report still names the error (its see-also skips that occurrence) and the clause goes on.
  EXPECT_EQ(analyse([&] {
              return fx.conj(fx.unify(fx.var(u"L"), findall(fx.var(u"Y"), call(u"get", {fx.var(u"Y")}))),
                             fx.conj(use(u"L"), disjunction(fx.conj(boundTest(u"Z"), use(u"Y")), use(u"Y"))));
            }),
            (V{"c651 Unreachable or excessive code (removed by the optimization)", findallReuse,
               "c507 Unused variable: 'Z'"}));
  // The collected term's variables must be bound by the goal.
  EXPECT_EQ(analyse([&] {
              return fx.conj(fx.unify(fx.var(u"L"), findall(fx.var(u"X"), call(u"get", {fx.var(u"Y")}))),
                             use(u"L"));
            }),
            (V{"c609 Variable 'X' is not completely bound", "c507 Unused variable: 'X'",
               "c507 Unused variable: 'Y'"}));
  // A finally part may not use what its body bound; after the construct the variable is free to use.
  EXPECT_EQ(analyse([&] {
              return fx.conj(
                  mkTerm::finallyterm(eFormulaInfo::_new(fx.at(31)), call(u"get", {fx.var(u"X")}), use(u"X")),
                  use(u"X"));
            }),
            V{"c652 Illegal use of variable 'X' (bound in first argument of 'finally/2')"});
}

TEST_F(clauseBindingTest, occurrencesRecordTheirTransitionsAndCallsTheirFlows) {
  const eTerm *first = nullptr, *second = nullptr, *getCall = nullptr, *useCall = nullptr;
  EXPECT_TRUE(analyse([&] {
                first = fx.var(u"N");
                second = fx.var(u"N");
                getCall = call(u"get", {first});
                useCall = call(u"use", {second});
                return fx.conj(getCall, useCall);
              }).empty());
  const eVariableInfo* a = as<eTerm::location>(first).where->info;
  const eVariableInfo* b = as<eTerm::location>(second).where->info;
  EXPECT_EQ(a->_getBindingTransition(), eVariableInfo::bindingTransition::beingbound);
  EXPECT_EQ(stateText(a->_getBindingStateBefore()), "f");
  EXPECT_EQ(stateText(a->_getBindingStateAfter()), "b");
  EXPECT_EQ(b->_getBindingTransition(), eVariableInfo::bindingTransition::boundtobound);
  EXPECT_EQ(a->_getVariableInfo(), b->_getVariableInfo());
  auto flows = [](const eTerm* c) {
    std::string text;
    for (const eFlow* f :
         as<eFlowPattern::flowpattern>(as<eTerm::termapplication>(c).info->_getFlowPattern()).flows)
      text += flowText(f);
    return text;
  };
  EXPECT_EQ(flows(getCall), "o");
  EXPECT_EQ(flows(useCall), "i");
}

// A variable already bound, met again: its state after the occurrence is what the context adds to
// bound. A call's input or output keeps it bound; a functor value it is unified with makes it a
// compound of that functor, grounded.
TEST_F(clauseBindingTest, aBoundVariableMetAgainTakesWhatItsContextAdds) {
  struct row {
    const char* name;
    std::function<const eTerm*(const eTerm* again)> use;
    const char* expected;
  };
  const row rows[] = {
      {"an input of a call", [&](const eTerm* again) { return call(u"use", {again}); }, "b"},
      {"an output of a call", [&](const eTerm* again) { return call(u"get", {again}); }, "b"},
      {"unified with a bound value", [&](const eTerm* again) { return fx.unify(again, fx.integer(1)); }, "b"},
      {"unified with a functor value",
       [&](const eTerm* again) {
         return fx.unify(again, sValue({fx.var(u"Y"), fx.integer(1)}));
       },
       "s(b,b)"},
  };
  for (const row& r : rows) {
    const eTerm* again = nullptr;
    analyse([&] {
      const eTerm* first = call(u"get", {fx.var(u"X")});
      again = fx.var(u"X");
      return fx.conj(first, r.use(again));
    });
    const eVariableInfo* occurrence = as<eTerm::location>(again).where->info;
    EXPECT_EQ(occurrence->_getBindingTransition(), eVariableInfo::bindingTransition::boundtobound) << r.name;
    EXPECT_EQ(stateText(occurrence->_getBindingStateBefore()), "b") << r.name;
    EXPECT_EQ(stateText(occurrence->_getBindingStateAfter()), r.expected) << r.name;
  }
}

TEST_F(clauseBindingTest, aBoundnessTestIsDecidedAndCodeBehindAFailingOneIsDropped) {
  // bound(X) before any binding of X is fail; the call behind it is unreachable. X, used in the
  // test only and no head argument, is unused.
  EXPECT_EQ(analyse([&] { return fx.conj(boundTest(u"X"), call(u"use", {fx.integer(1)})); }),
            (std::vector<std::string>{"c651 Unreachable or excessive code (removed by the optimization)",
                                      "c507 Unused variable: 'X'"}));
  EXPECT_TRUE(is<eTerm::failterm>(analysed->body));
}

TEST_F(clauseBindingTest, aCallTakesTheRewrittenArgumentsAndKeepsArgumentsLeftAsTheyWere) {
  // use([1 || bound(X), use(2)], 3): the findall's goal becomes fail, and the call holds the
  // rewritten findall beside the constant it was given.
  const eTerm* three = nullptr;
  analyse([&] {
    const eTerm* goal = fx.conj(boundTest(u"X"), call(u"use", {fx.integer(2)}));
    const eTerm* findall = mkTerm::findalloperation(eTermInfo::_new(fx.at(30)), fx.integer(1),
                                                    mkTerm::cutscope(eFormulaInfo::_new(fx.at(30)), goal));
    three = fx.integer(3);
    return call(u"use", {findall, three});
  });
  ASSERT_TRUE(is<eTerm::termapplication>(analysed->body));
  const eList<eTerm> arguments = as<eTerm::termapplication>(analysed->body).arguments;
  ASSERT_EQ(arguments.size(), 2u);
  ASSERT_TRUE(is<eTerm::findalloperation>(arguments[0]));
  const eTerm* scope = as<eTerm::findalloperation>(arguments[0]).goal;
  ASSERT_TRUE(is<eTerm::cutscope>(scope));
  EXPECT_TRUE(is<eTerm::failterm>(as<eTerm::cutscope>(scope).goal));
  EXPECT_EQ(arguments[1], three);
}

// Unifications, binds and conjunctions hold the parts the walk rewrote (a findall whose goal
// becomes fail), wherever the rewritten part stands; a conjunction still drops a succeed.
TEST_F(clauseBindingTest, unificationsBindsAndConjunctionsHoldTheRewrittenParts) {
  auto findall = [&] {
    const eTerm* goal = fx.conj(boundTest(u"X"), call(u"use", {fx.integer(2)}));
    return mkTerm::findalloperation(eTermInfo::_new(fx.at(30)), fx.integer(1),
                                    mkTerm::cutscope(eFormulaInfo::_new(fx.at(30)), goal));
  };
  auto use = [&](const eTerm* argument) { return call(u"use", {argument}); };
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    const char* expected;
  };
  const row rows[] = {
      {"the right side of a unification",
       [&] { return fx.conj(fx.unify(fx.var(u"L"), findall()), use(fx.var(u"L"))); },
       "unify L with findall(1,cutScope$(fail)),\nuse(L)"},
      {"the left side of a unification, bound second",
       [&] { return fx.conj(fx.unify(findall(), fx.var(u"L")), use(fx.var(u"L"))); },
       "unify findall(1,cutScope$(fail)) with L,\nuse(L)"},
      {"the value of a bind",
       [&] {
         const eLocation* where = as<eTerm::location>(fx.var(u"L")).where;
         return fx.conj(mkTerm::bind(eBaseInfo::_new(fx.at(31)), where, findall()), use(fx.var(u"L")));
       },
       "bind L to findall(1,cutScope$(fail)),\nuse(L)"},
      {"the first goal of a conjunction", [&] { return fx.conj(use(findall()), use(fx.integer(3))); },
       "use(findall(1,cutScope$(fail))),\nuse(3)"},
      {"the last goal of a conjunction", [&] { return fx.conj(use(fx.integer(3)), use(findall())); },
       "use(3),\nuse(findall(1,cutScope$(fail)))"},
      {"a goal inside a chain",
       [&] { return fx.conj(use(fx.integer(3)), fx.conj(use(findall()), use(fx.integer(4)))); },
       "use(3),\nuse(findall(1,cutScope$(fail))),\nuse(4)"},
      {"a succeed that makes no code, between unchanged goals",
       [&] { return fx.conj(use(fx.integer(3)), fx.conj(succeedTerm(), use(fx.integer(4)))); },
       "use(3),\nuse(4)"},
  };
  for (const row& r : rows) {
    analyse(r.body);
    EXPECT_EQ(printedTerm(analysed->body), r.expected) << r.name;
  }
}

// Conjunctions nested either way: the goals are walked in source order, each seeing what the ones
// before it bound; a goal that never succeeds ends every conjunction whose left part holds it, the
// right parts being unreachable, and the conjunctions around them are rebuilt with what is left.
TEST_F(clauseBindingTest, conjunctionsNestedEitherWayAreWalkedInSourceOrder) {
  auto use = [&](std::int64_t value) { return call(u"use", {fx.integer(value)}); };
  auto bindL = [&] { return fx.unify(fx.var(u"L"), fx.integer(1)); };
  const std::string unreachable = "c651 Unreachable or excessive code (removed by the optimization)";
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    const char* expected;
    std::size_t unreachableReports;
  };
  const row rows[] = {
      {"a binding seen through left nesting",
       [&] { return fx.conj(fx.conj(bindL(), boundTest(u"L")), call(u"use", {fx.var(u"L")})); },
       "unify L with 1,\nuse(L)", 0},
      {"a failure deep on the left",
       [&] { return fx.conj(fx.conj(fx.conj(use(1), failTerm()), use(2)), use(3)); }, "use(1),\nfail", 2},
      {"a failure on the left of a right part",
       [&] { return fx.conj(use(1), fx.conj(fx.conj(failTerm(), use(2)), use(3))); }, "use(1),\nfail", 2},
      {"a failure at the end of a left part",
       [&] { return fx.conj(fx.conj(use(1), fx.conj(use(2), failTerm())), use(3)); },
       "use(1),\nuse(2),\nfail", 1},
      {"a failure last", [&] { return fx.conj(fx.conj(use(1), use(2)), fx.conj(use(3), failTerm())); },
       "use(1),\nuse(2),\nuse(3),\nfail", 0},
  };
  for (const row& r : rows) {
    const std::vector<std::string> reported = analyse(r.body);
    EXPECT_EQ(printedTerm(analysed->body), r.expected) << r.name;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), unreachable), r.unreachableReports) << r.name;
    EXPECT_EQ(reported.size(), r.unreachableReports) << r.name;
  }
}

TEST_F(clauseBindingTest, aLongConjunctionIsWalkedWithoutDeepRecursion) {
  constexpr int goals = 100000;
  std::vector<std::string> reported{"not run"};
  onSmallStack([&] {
    reported = analyse([&] {
      const eTerm* body = call(u"use", {fx.var(u"N")});
      for (int i = 1; i < goals; ++i) body = fx.conj(call(u"use", {fx.var(u"N")}), body);
      return fx.conj(call(u"get", {fx.var(u"N")}), body);
    });
  });
  EXPECT_TRUE(reported.empty());
}

} // namespace
} // namespace cvx::compiler::eTree::testing
