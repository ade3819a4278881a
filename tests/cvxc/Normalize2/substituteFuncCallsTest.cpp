// Call substitution on hand-built clauses: the marks and cursors a foreach loop leaves, the rules
// of an entry that earlier entries must not change, shared sub-terms and clauses in error. What
// the pass makes of a source's calls shows in tests/programs/late/callSubstitution.
#include "cvxc/Normalize/substituteFuncCalls.h"

#include "cvxc/Normalize/callSubstitutionCheck.h"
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
  // assert(seen(Argument)), a fact operation of the class fact "seen".
  const eTerm* assertSeen(const eTerm* argument) {
    eFactInfo* info = eFactInfo::_new(fx.at(21), 1, u"seen", &fx.scope(), fx.predicateType({}),
                                      basicTypes::predicateMode::pm_procedure, eMemberKind::classmember);
    const eMemberDeclaration* fact =
        mkMemberDeclaration::fact(info, mk_eMemberName(mkName(u"seen")), eMemberKind::classmember);
    const eTerm* callee = fx.name(u"seen");
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(fact);
    return mkTerm::factoperation(eTermInfo::_new(fx.at(24)), fx.apply(callee, {argument}),
                                 mkFactLocation::nolocation(), mkTerm::noterm(),
                                 eFactOperationKind::assertionz);
  }
  const eTerm* bindTo(std::u16string_view variable, const eTerm* value) {
    const eLocation* where = as<eTerm::location>(occurrence(variable, false)).where;
    return mkTerm::bind(eBaseInfo::_new(fx.at(18)), where, value);
  }
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  const eMemberDeclaration* domain = nullptr;
};

// What the pass makes of a source's calls, functor arguments, foreach loops and findall templates
// shows in the P11 golden of tests/programs/late/callSubstitution; here, what no log shows.

TEST_F(substituteFuncCallsTest, aForeachLoopEndsInATemplateSucceedInAClauseAndStaysInAnArgument) {
  const eTerm* loop =
      foreachTerm(fx.call(u"gen", {occurrence(u"I", false)}), fx.call(u"show", {occurrence(u"I", true)}));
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

// The clause pass skips the walk of a body in which the look before it finds nothing to
// substitute. Every body the look passes must come back as it was, and every body that needs a
// rewriting must get it: a look that misses a kind of rewriting loses it here.
TEST_F(substituteFuncCallsTest, theLookBeforeTheWalkSkipsOnlyBodiesWithNothingToSubstitute) {
  const eMemberDeclaration* s = functor(u"s", 1);
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    bool rewritten;
  };
  const std::vector<row> rows = {
      {"a call with plain arguments",
       [&] {
         return fx.call(u"p", {occurrence(u"X", true), fx.integer(1)});
       },
       false},
      {"plain calls joined",
       [&] { return fx.conj(fx.call(u"p", {}), fx.call(u"q", {occurrence(u"X", true)})); }, false},
      {"a bind of a call with plain arguments", [&] { return bindTo(u"X", fx.call(u"f", {fx.integer(2)})); },
       false},
      {"a findall collecting a variable",
       [&] {
         return bindTo(u"L", findall(occurrence(u"Y", false), fx.call(u"p", {occurrence(u"Y", false)})));
       },
       false},
      {"a functor term in a fact operation",
       [&] { return assertSeen(functorTerm(s, {occurrence(u"Y", true)})); }, false},
      {"a call as an argument", [&] { return fx.call(u"p", {fx.call(u"f", {})}); }, true},
      {"a call as a callee's argument after a conjunction",
       [&] {
         return fx.conj(fx.call(u"p", {}), fx.call(u"q", {fx.integer(1), fx.call(u"f", {})}));
       },
       true},
      {"a call unified", [&] { return fx.unify(occurrence(u"X", false), fx.call(u"f", {})); }, true},
      {"a functor term as an argument",
       [&] { return fx.call(u"p", {functorTerm(s, {occurrence(u"Y", true)})}); }, true},
      {"a call in a fact operation", [&] { return assertSeen(fx.call(u"f", {})); }, true},
      {"a box of a call",
       [&] { return bindTo(u"X", mkTerm::box(eTermInfo::_new(fx.at(17)), fx.call(u"f", {}))); }, true},
      {"a findall collecting a functor term",
       [&] {
         return bindTo(u"L", findall(functorTerm(s, {occurrence(u"Y", true)}),
                                     fx.call(u"p", {occurrence(u"Y", false)})));
       },
       true},
      {"a foreach",
       [&] { return foreachTerm(fx.call(u"gen", {occurrence(u"I", false)}), fx.call(u"show", {})); }, true},
  };
  for (const row& r : rows) {
    eTools::cleanup();
    fx.beginClause(3);
    const eTerm* body = r.body();
    EXPECT_EQ(callSubstitutionCheck::mayRewrite(body), r.rewritten) << r.what;
    const eTerm* after = substituteFuncCalls::_substituteFuncCalls(fx.clause(u"c", {}, nullptr, body))->body;
    EXPECT_EQ(after != body, r.rewritten) << r.what << ": " << printedTerm(after);
  }
}

TEST_F(substituteFuncCallsTest, aClauseInErrorComesBackAsItWas) {
  const eClause* c = fx.clause(u"c", {}, nullptr, fx.call(u"p", {fx.call(u"f", {})}));
  c->info->errorFlag(true);
  EXPECT_EQ(substituteFuncCalls::_substituteFuncCalls(c), c);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
