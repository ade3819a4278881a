// The clauses of a monitor class after reduction: entries between entering and leaving the
// monitor, the leave in a finally part; constructors of an object monitor evaluating the guards;
// a finaliser written in the program closing the monitor in a finally part.
#include "Scope/scopeFixture.h"
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "messageTexts.h"
#include "printedTerms.h"

#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

using B = builtIn::embeddedScopesBuilder;

class monitorRewritingTest : public scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    B::_class_facts_initializer();
    B::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
    // An object monitor: its construction interface is a monitor.
    eClassDeclarationScope* declaration =
        classDecl(u"store", eInterfaceDefinitionScope::_new_monitor(expr(u"lock"), at(2, 40)));
    impl = implementation(u"store");
    impl->setClassDeclaration(declaration);
    eFactInfo* fact = eFactInfo::_new(at(5, 5), 0, u"_monitor_fact", impl, integerType(),
                                      basicTypes::predicateMode::pm_procedure, eMemberKind::objectmember);
    impl->monitorCriticalRegion(mkMemberDeclaration::factvariable(
        fact, mk_eMemberName(mkName(u"_monitor_fact")), eMemberKind::objectmember));
  }
  void TearDown() override {
    B::_class_facts_initializer();
    scopeTest::TearDown();
  }
  const eTerm* call(std::u16string_view name, std::uint32_t line) {
    return mkTerm::termapplication(
        eApplicationInfo::_new(at(line, 3)),
        mkTerm::namedterm(eTermInfo::_new(at(line, 3)), mkScopeExprOpt::noscope(),
                          mk_eSelector(eNamedTermInfo::_new(at(line, 3)), mkName(name))),
        {});
  }
  // The body of the member's clause after reduction.
  std::string reduced(const eMemberDeclaration* member, const eTerm* body) {
    eClauseInfo* info = eClauseInfo::_new(at(30, 1));
    info->setMemberDeclaration(member);
    const eClause* clause = mk_eClause(info, mk_eClauseName(eBaseInfo::_new(at(30, 1)), member->name->name),
                                       {}, mkTerm::noterm(), body);
    return printedTerm(expressionsReduction::_reduceClause(clause, impl)->body);
  }

  eClassImplementationScope* impl = nullptr;
};

TEST_F(monitorRewritingTest, anEntryRunsBetweenEnteringAndLeavingTheMonitor) {
  const eMemberDeclaration* put = predicate(impl, u"put", 0, false, eMemberKind::objectmember);
  impl->_registerMonitorEntry(static_cast<ePredicateInfo*>(put->info), put);
  EXPECT_EQ(reduced(put, call(u"store", 31)),
            "finally((\n    _enter_monitor(_monitor_fact),\n    store()\n),_leave_monitor(_monitor_fact))");
  // A member that is no entry is left alone.
  const eMemberDeclaration* helper = predicate(impl, u"helper", 0);
  EXPECT_EQ(reduced(helper, call(u"store", 31)), "store()");
}

TEST_F(monitorRewritingTest, theFinaliserClosesTheMonitorHoweverItEnds) {
  const eMemberDeclaration* close = predicate(impl, u"_close_monitor", 0);
  impl->closeMonitorPredicate(close);
  const eMemberDeclaration* finalize = predicate(impl, u"finalize", 0, false, eMemberKind::objectmember);
  impl->finalizePredicateInfo(std::pair{static_cast<ePredicateInfo*>(finalize->info), true});
  // The clauses of a finaliser of two clauses, already joined into one by phase 8.
  const eTerm* joined =
      mkTerm::orterm(eFormulaInfo::_new(at(31, 1)), call(u"first", 31), call(u"second", 32));
  EXPECT_EQ(reduced(finalize, joined),
            "finally((\n        first()\n    or\n        second()\n),_close_monitor())");
  // A finaliser the compiler made already closes the monitor.
  impl->finalizePredicateInfo(std::pair{static_cast<ePredicateInfo*>(finalize->info), false});
  EXPECT_EQ(reduced(finalize, call(u"first", 31)), "first()");
}

TEST_F(monitorRewritingTest, aConstructorOfAnObjectMonitorEvaluatesTheGuards) {
  const eMemberDeclaration* guards = predicate(impl, u"_set_guard_events", 0);
  impl->evaluateGuardsPredicate(guards);
  const eMemberDeclaration* make = predicate(impl, u"new", 0, false, eMemberKind::objectmember);
  static_cast<ePredicateInfo*>(make->info)->isConstructor(true);
  EXPECT_EQ(reduced(make, call(u"init", 31)), "init(),\n_set_guard_events()");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
