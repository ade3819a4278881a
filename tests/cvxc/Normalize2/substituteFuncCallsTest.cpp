// Call substitution on hand-built clauses, printed: calls nested in arguments run first into "A"
// variables, functor arguments are built first into "F" variables with their free components
// bound after the goal, foreach loops become fail-driven, findall templates become iterators.
#include "cvxc/Normalize/substituteFuncCalls.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "printedTerms.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class substituteFuncCallsTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    eTools::cleanup();
    fx.beginClause(3);
  }

  // The body of a clause after the clause pass.
  std::string clausePass(const eTerm* body) {
    const eClause* c = fx.clause(u"c", {}, nullptr, body);
    return printedTerm(substituteFuncCalls::_substituteFuncCalls(c)->body);
  }
  std::string argumentEntry(const eTerm* term) {
    const auto h = substituteFuncCalls::substFuncCall_argument(*fx.clauseInfo(), term);
    return printedTerm(h.calls) + " | " + printedTerm(h.term);
  }
  std::string factArgumentEntry(const eTerm* term) {
    const auto h = substituteFuncCalls::substFuncCalls_factArgument(*fx.clauseInfo(), term);
    return printedTerm(h.calls) + " | " + printedTerm(h.term);
  }

  // An occurrence of the clause variable, free or bound before it.
  const eTerm* occurrence(std::u16string_view name, bool boundBefore) {
    const eTerm* term = fx.var(name);
    eVariableInfo* info = as<eTerm::location>(term).where->info;
    eBaseInfo* at = eBaseInfo::_new(fx.at(7));
    info->setBindingStateBefore(boundBefore ? mkBindingState::boundbs(at) : mkBindingState::freebs(at));
    info->setBindingStateAfter(mkBindingState::boundbs(at));
    return term;
  }
  // A functor of the compound domain "d".
  const eMemberDeclaration* functor(std::u16string_view name, std::int32_t arity) {
    if (!domain) {
      eDomainInfo* info = eDomainInfo::_new(fx.at(1), 0, u"d", &fx.scope(), fx.typeName(u"integer"));
      domain = fx.declareDomain(info, u"d");
    }
    return functorOf(domain, name, arity);
  }
  const eMemberDeclaration* functorOf(const eMemberDeclaration* owner, std::u16string_view name,
                                      std::int32_t arity) {
    eFunctorInfo* info =
        eFunctorInfo::_new(fx.at(20), arity, fx.region().copyText(name), &fx.scope(), fx.typeName(u"d"));
    if (owner) info->setDomain(owner);
    return mkMemberDeclaration::functor(info, mk_eMemberName(mkName(name)));
  }
  // The functor red of the enumeration colour = red; green.
  const eMemberDeclaration* enumerationFunctor() {
    const eMemberDeclaration* red = functorOf(nullptr, u"red", 0);
    const eMemberDeclaration* green = functorOf(nullptr, u"green", 0);
    eDomainInfo* info = eDomainInfo::_new_compound(
        fx.at(1), 0, u"colour", &fx.scope(),
        mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({red, green}), mkTerm::noterm()), 2);
    const eMemberDeclaration* colour = fx.declareDomain(info, u"colour");
    static_cast<eFunctorInfo*>(red->info)->setDomain(colour);
    static_cast<eFunctorInfo*>(green->info)->setDomain(colour);
    EXPECT_TRUE(info->isEnumeric());
    return red;
  }
  const eTerm* functorTerm(const eMemberDeclaration* declared,
                           std::initializer_list<const eTerm*> arguments) {
    const eTerm* callee = fx.name(eTools_name(declared));
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(declared);
    return fx.apply(callee, arguments);
  }
  static std::u16string_view eTools_name(const eMemberDeclaration* declared) {
    return std::u16string_view(declared->name->name.text);
  }
  const eTerm* foreachTerm(const eTerm* generator, const eTerm* body) {
    return mkTerm::foreachterm(eFormulaInfo::_new(fx.at(14)), generator, body);
  }
  const eTerm* findall(const eTerm* collected, const eTerm* goal) {
    return mkTerm::findalloperation(eTermInfo::_new(fx.at(15)), collected, goal);
  }
  // A fact variable holding a predicate value.
  const eTerm* factVariable(std::u16string_view name) {
    eFactInfo* info =
        eFactInfo::_new(fx.at(21), 0, fx.region().copyText(name), &fx.scope(), fx.predicateType({}),
                        basicTypes::predicateMode::pm_procedure, eMemberKind::classmember);
    const eMemberDeclaration* declared =
        mkMemberDeclaration::factvariable(info, mk_eMemberName(mkName(name)), eMemberKind::classmember);
    const eTerm* term = fx.name(name);
    as<eTerm::namedterm>(term).selector->info->setMemberDeclaration(declared);
    return term;
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  const eMemberDeclaration* domain = nullptr;
};

TEST_F(substituteFuncCallsTest, callsNestedInArgumentsRunFirstInArgumentOrder) {
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    const char* expected;
  };
  const std::vector<row> rows = {
      {"a function argument", [&] { return fx.call(u"p", {fx.call(u"f", {occurrence(u"X", true)})}); },
       "bind A#0 to f(X),\np(A#0)"},
      // Arguments are walked from the last, so g's variable is made first; f's bind still runs
      // first.
      {"two function arguments",
       [&] {
         return fx.call(u"p",
                        {fx.call(u"f", {occurrence(u"X", true)}), fx.call(u"g", {occurrence(u"Y", true)})});
       },
       "bind A#1 to f(X),\nbind A#0 to g(Y),\np(A#1, A#0)"},
      {"a call inside a call argument runs before it",
       [&] { return fx.call(u"p", {fx.call(u"f", {fx.call(u"g", {})})}); },
       "bind A#0 to g(),\nbind A#1 to f(A#0),\np(A#1)"},
      {"a fact variable as callee is read first, before the arguments",
       [&] { return fx.apply(factVariable(u"handler"), {fx.call(u"f", {})}); },
       "bind A#1 to handler,\nbind A#0 to f(),\nA#1(A#0)"},
      {"constants and variables stay",
       [&] {
         return fx.call(u"p", {fx.integer(1), occurrence(u"X", true)});
       },
       "p(1, X)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    eTools::cleanup();
    EXPECT_EQ(clausePass(r.body()), r.expected);
  }
}

TEST_F(substituteFuncCallsTest, aFunctorArgumentIsBuiltFirstAndItsFreeComponentsBoundAfterTheGoal) {
  const eMemberDeclaration* s = functor(u"s", 2);
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    const char* expected;
  };
  const std::vector<row> rows = {
      {"a free component",
       [&] {
         return fx.call(u"p", {functorTerm(s, {occurrence(u"X", false), occurrence(u"Y", true)})});
       },
       "bind F#0 to s(_, Y),\np(F#0),\nbind X to F#0.s/2#1"},
      {"bound components only: the bound occurrence, nothing after",
       [&] {
         return fx.call(u"p", {functorTerm(s, {occurrence(u"X", true), occurrence(u"Y", true)})});
       },
       "bind F#0 to s(X, Y),\np(F#0)"},
      // Each post-term goes in front of the earlier ones.
      {"two free components",
       [&] {
         return fx.call(u"p", {functorTerm(s, {occurrence(u"X1", false), occurrence(u"X2", false)})});
       },
       "bind F#0 to s(_, _),\np(F#0),\nbind X2 to F#0.s/2#2,\nbind X1 to F#0.s/2#1"},
      {"a constant functor term stays",
       [&] {
         return fx.call(u"p", {functorTerm(s, {fx.integer(1), fx.integer(2)})});
       },
       "p(s(1, 2))"},
      // The call inside a functor argument is taken out; the functor is built from its variable.
      {"a call inside a functor argument",
       [&] {
         return fx.call(u"p", {functorTerm(s, {fx.call(u"f", {}), occurrence(u"Y", true)})});
       },
       "bind A#1 to f(),\nbind F#0 to s(A#1, Y),\np(F#0)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    eTools::cleanup();
    EXPECT_EQ(clausePass(r.body()), r.expected);
  }
  // An enumeration's functor is never built beforehand.
  const eMemberDeclaration* red = enumerationFunctor();
  eTools::cleanup();
  EXPECT_EQ(clausePass(fx.call(u"p", {functorTerm(red, {})})), "p(red())");
}

// p(g(s(X))) with X free: the functor is built before g runs, and X can only be bound from it
// after g's bind; that bind must not be lost.
TEST_F(substituteFuncCallsTest, theFreeComponentsOfAFunctorInsideAMovedCallAreBoundAfterIt) {
  const eMemberDeclaration* s = functor(u"s", 1);
  EXPECT_EQ(clausePass(fx.call(u"p", {fx.call(u"g", {functorTerm(s, {occurrence(u"X", false)})})})),
            "bind F#0 to s(_),\nbind A#1 to g(F#0),\nbind X to F#0.s/1#1,\np(A#1)");
}

TEST_F(substituteFuncCallsTest, aForeachBecomesAFailDrivenLoopInAClauseAndStaysInAnArgument) {
  const eTerm* loop =
      foreachTerm(fx.call(u"gen", {occurrence(u"I", false)}), fx.call(u"show", {occurrence(u"I", true)}));
  const std::string rewritten = clausePass(loop);
  EXPECT_EQ(rewritten, "gen(I),\n    show(I),\n    fail\nor\n    succeed");
  const eTerm* body = substituteFuncCalls::_substituteFuncCalls(fx.clause(u"c", {}, nullptr, loop))->body;
  ASSERT_TRUE(is<eTerm::orterm>(body));
  const eTerm* done = as<eTerm::orterm>(body).right;
  ASSERT_TRUE(is<eTerm::succeedterm>(done));
  EXPECT_TRUE(as<eTerm::succeedterm>(done).info->isForeachTemplate());
  // In a head argument of the first normalisation the loop keeps its form (and as a to-boolean
  // operand, it is evaluated beforehand as a whole).
  const eTerm* wrapped = mkTerm::tobooleanoperation(eTermInfo::_new(fx.at(16)), loop);
  EXPECT_EQ(argumentEntry(wrapped).substr(0, 12), "bind A#0 to ");
  EXPECT_NE(argumentEntry(wrapped).find("foreach"), std::string::npos);
}

// The loop's disjunction stands for the foreach and keeps its cut mode; the conjunctions never
// succeed, so the loop's mode is not theirs: they store none and span their own parts.
TEST_F(substituteFuncCallsTest, aForeachLoopsConjunctionsTakeNeitherTheLoopsModeNorItsCursor) {
  eFormulaInfo* info = eFormulaInfo::_new(fx.at(14, 40));
  info->setCutMode({fx.at(14), std::nullopt, fx.at(14), std::nullopt, std::nullopt});
  const eTerm* loop = mkTerm::foreachterm(info, fx.call(u"gen", {occurrence(u"I", false)}),
                                          fx.call(u"show", {occurrence(u"I", true)}));
  const eTerm* body = substituteFuncCalls::_substituteFuncCalls(fx.clause(u"c", {}, nullptr, loop))->body;
  ASSERT_TRUE(is<eTerm::orterm>(body));
  EXPECT_TRUE(as<eTerm::orterm>(body).info->hasCutMode());
  const eTerm* conjunction = as<eTerm::orterm>(body).left;
  for (int depth = 0; depth < 2; ++depth) {
    ASSERT_TRUE(is<eTerm::andterm>(conjunction)) << depth;
    const auto& parts = as<eTerm::andterm>(conjunction);
    EXPECT_FALSE(parts.info->hasCutMode()) << depth;
    EXPECT_EQ(parts.info->_getCursor(), basicTypes::_fromToCursor(eTools::_getCursor_eTerm(parts.left),
                                                                  eTools::_getCursor_eTerm(parts.right)))
        << depth;
    EXPECT_NE(parts.info->_getCursor(), info->_getCursor()) << depth;
    conjunction = parts.right;
  }
}

TEST_F(substituteFuncCallsTest, aFindallTemplateThatIsNotAVariableBecomesAnIterator) {
  const eMemberDeclaration* t = functor(u"t", 1);
  const eTerm* template_ = functorTerm(t, {occurrence(u"X", true)});
  EXPECT_EQ(clausePass(fx.call(u"use", {findall(template_, fx.call(u"gen", {occurrence(u"X", false)}))})),
            "bind A#1 to findall(Iterator#0,(\n    gen(X),\n    bind Iterator#0 to t(X)\n)),\nuse(A#1)");
  eTools::cleanup();
  EXPECT_EQ(clausePass(fx.call(
                u"use", {findall(occurrence(u"X", true), fx.call(u"gen", {occurrence(u"X", false)}))})),
            "bind A#0 to findall(X,gen(X)),\nuse(A#0)");
}

// What was compiled before never changes what an entry does: the functor rule stays off in a
// head or fact argument even after a fact operation inside the entry, or a clause pass before it.
TEST_F(substituteFuncCallsTest, theRulesOfAnEntryDoNotLeakFromWhatRanBefore) {
  const eMemberDeclaration* s = functor(u"s", 1);
  eFactInfo* info = eFactInfo::_new(fx.at(21), 1, u"seen", &fx.scope(), fx.predicateType({}),
                                    basicTypes::predicateMode::pm_procedure, eMemberKind::classmember);
  const eMemberDeclaration* fact =
      mkMemberDeclaration::fact(info, mk_eMemberName(mkName(u"seen")), eMemberKind::classmember);
  auto assertion = [&] {
    const eTerm* callee = fx.name(u"seen");
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(fact);
    return mkTerm::factoperation(eTermInfo::_new(fx.at(24)), fx.apply(callee, {occurrence(u"Y", true)}),
                                 mkFactLocation::nolocation(), mkTerm::noterm(),
                                 eFactOperationKind::assertionz);
  };
  // f(s(Y), findall(Y, seen(Y) asserted)): the findall is walked before s(Y).
  auto term = [&] {
    return functorTerm(
        s, {functorTerm(s, {occurrence(u"Y", true)}), findall(occurrence(u"Y", true), assertion())});
  };
  const std::string first = argumentEntry(term());
  EXPECT_EQ(first.find("F#"), std::string::npos) << first;
  eTools::cleanup();
  clausePass(fx.call(u"p", {functorTerm(s, {occurrence(u"Z", true)})}));
  eTools::cleanup();
  EXPECT_EQ(argumentEntry(term()), first);
  eTools::cleanup();
  EXPECT_EQ(factArgumentEntry(term()), first);
}

// A shared sub-term is rewritten once per clause, and one that holds a reference to itself is
// rewritten once, not without end.
TEST_F(substituteFuncCallsTest, aSharedSubTermIsRewrittenOnce) {
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(fx.call(u"p", {fx.call(u"f", {})}));
  ASSERT_TRUE(is<eTerm::termreference>(shared));
  EXPECT_EQ(clausePass(fx.conj(shared, shared)).find("A#1"), std::string::npos);
  eTermReferenceInfo* info = as<eTerm::termreference>(shared).info;
  EXPECT_EQ(printedTerm(info->term()), "bind A#0 to f(),\np(A#0)");
  // The reference inside its own term.
  eTermReferenceInfo* loop =
      as<eTerm::termreference>(eTermReferenceInfo::_mk_termReference(fx.call(u"q", {fx.call(u"g", {})})))
          .info;
  const eTerm* selfReference = mkTerm::termreference(loop);
  loop->term(fx.conj(fx.call(u"q", {fx.call(u"g", {})}), selfReference));
  eTools::cleanup();
  clausePass(selfReference);
  EXPECT_NE(printedTerm(loop->term()).find("bind A#0 to g()"), std::string::npos);
}

TEST_F(substituteFuncCallsTest, aClauseInErrorComesBackAsItWas) {
  const eClause* c = fx.clause(u"c", {}, nullptr, fx.call(u"p", {fx.call(u"f", {})}));
  c->info->errorFlag(true);
  EXPECT_EQ(substituteFuncCalls::_substituteFuncCalls(c), c);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
