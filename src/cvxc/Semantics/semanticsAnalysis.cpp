// The phase-4 driver: the four steps in their order, which of their calls belong to which run,
// and where the phase stops. An error in step 01 of the declarations run also stops the
// implementations run right after its implementations were linked to their classes.
#include "cvxc/Semantics/semanticsAnalysis.h"

#include "cvxc/Semantics/clauseTermLinker.h"
#include "cvxc/Semantics/conflictRules.h"
#include "cvxc/Semantics/domainSemantics.h"
#include "cvxc/Semantics/localDuplicates.h"
#include "cvxc/Semantics/memberConflicts.h"
#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Semantics/scopeQualifiers.h"
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Semantics/semanticChecks.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

namespace cvx::compiler::semanticsAnalysis {

namespace {

// Resets the per-run state also when an internal error leaves the phase by an exception.
class runGuard {
public:
  explicit runGuard(phase4Context& context) : context_(context) {}
  ~runGuard() { context_.clear(); }
  runGuard(const runGuard&) = delete;
  runGuard& operator=(const runGuard&) = delete;

private:
  phase4Context& context_;
};

} // namespace

phase4Context& driverContext() {
  static phase4Context context;
  return context;
}

void semanticAnalyser(eTree::eCompilationUnit* unit, bool implementationsRun, bool clauseTermsWait) {
  phase4Context& context = driverContext();
  context.clauseTermsWait = clauseTermsWait;
  semanticAnalyser(context, unit, implementationsRun);
  context.clauseTermsWait = false;
}

namespace {

// One part of the waiting clause work on the implementations `unit` shows, with the state of the
// phase's run as step 04 left it; the candidate lists made for them are forgotten afterwards,
// since they live where the implementation's later phases put what they make.
void runWaitingPart(eTree::eCompilationUnit* unit, void (*part)(phase4Context&)) {
  phase4Context& context = driverContext();
  if (!unit || !context.clauseTermsWaiting) return;
  runGuard guard(context);
  context.unit = unit;
  context.constantCalculation = context.constantCalculationWhenLeft;
  part(context);
  context.constantCalculationWhenLeft = context.constantCalculation;
}

} // namespace

void linkWaitingClauseTerms(eTree::eCompilationUnit* unit) {
  runWaitingPart(unit, scopeLinker::linkClauseTermsLeavingTypeOperators);
}

void calculateWaitingTypeOperators(eTree::eCompilationUnit* unit) {
  runWaitingPart(unit, scopeLinker::calculateTypeOperators);
}

void semanticAnalyser(phase4Context& context, eTree::eCompilationUnit* unit, bool implementationsRun) {
  if (!unit) return;
  runGuard guard(context);
  context.clauseTermsWaiting = false;
  context.typeOperatorsToCalculate.clear();
  if (!implementationsRun) {
    context.step01FailedInFirstRun = false;
    unit->ensureSetOfProcessedScopeDeclarationIsFull();
  }
  context.unit = unit;
  if (step01_failIfNewErrors(context, implementationsRun) &&
      step02_failIfFatalErrorOrInterfaceRecursion(context, implementationsRun) &&
      step03(context, implementationsRun))
    step04(context, implementationsRun);
  finishSemanticAnalyser(context, implementationsRun);
}

bool step01_failIfNewErrors(phase4Context& context, bool implementationsRun) {
  const std::uint32_t errors = messageMgr::_getErrorCount();
  domainSemantics::initialUpdateOfCompoundDomains(context, implementationsRun);
  if (implementationsRun) {
    scopeLinker::link_ImplementationToClass(context);
    if (context.step01FailedInFirstRun) return false;
  } else {
    installedMemberSemantics().interfaceSupports(*context.unit);
    scopeLinker::link_ConstructionInterfaceAll(context);
    if (messageMgr::_getErrorCount() > errors) context.step01FailedInFirstRun = true;
  }
  return messageMgr::toBeContinue_ifNoExtraErrors(errors);
}

bool step02_failIfFatalErrorOrInterfaceRecursion(phase4Context& context, bool implementationsRun) {
  installedMemberSemantics().objectConstruction(*context.unit, implementationsRun);
  semanticChecks::check_MemberDeclarations_preSemantic(context, implementationsRun);
  scopeLinker::link_OpensSupportsInheritsPredicatesfrom(context, implementationsRun);
  if (implementationsRun) {
    installedMemberSemantics().addGenericSubobjectArgumentsInfoAll(*context.unit);
  } else {
    const std::uint32_t errors = messageMgr::_getErrorCount();
    semanticChecks::checkInterfaceRecursion(context);
    if (!messageMgr::toBeContinue_ifNoExtraErrors(errors)) return false;
  }
  scopeQualifiers::check_supportConflict(context.unit, implementationsRun);
  scopeQualifiers::addInheritsDelegationsToSupports_eCompilationUnit(context.unit);
  return messageMgr::failIfFatalError();
}

bool step03(phase4Context& context, bool implementationsRun) {
  {
    // The declarations of a scope name the same domains again and again, and the values of its
    // constants the same operators; no member enters a scope unannounced while they are linked (a
    // delayed predicate is announced when it is entered): the answers are kept.
    const eTree::lookUpMemo::window keepAnswers;
    if (!scopeLinker::link_Domains(context, implementationsRun)) return false;
    scopeLinker::link_MembersExceptFactsAndDomains(context, implementationsRun);
  }
  if (!implementationsRun) scopeQualifiers::copyPredicatesFrom_eCompilationUnit(context.unit);
  semanticCalculate::memberCalculations_eCompilationUnit(context, implementationsRun);
  conflictChecker::checkLocalPredicatesAndFactsConflicts(context.unit, implementationsRun);
  return true;
}

void step04(phase4Context& context, bool implementationsRun) {
  memberSemantics& members = installedMemberSemantics();
  if (implementationsRun) members.linkClauses(*context.unit);
  members.initFacts(*context.unit);
  {
    // Facts name the same few domains again and again; the delayed fact variables that enter the
    // scopes meanwhile are no domains, and every domain that enters is announced.
    const eTree::lookUpMemo::window keepDomainAnswers(eTree::lookUpMemo::questions::domains);
    scopeLinker::link_FactAndFactVariables(context);
  }
  scopeLinker::link_ResolutionDelegationsAndExportExternally(context, implementationsRun);
  semanticChecks::check_MemberDeclarations(context, implementationsRun);
  conflictChecker::checkMemberConflicts(context.unit, implementationsRun);
  if (implementationsRun) members.initMonitorSupportAll(*context.unit);
  if (implementationsRun && context.clauseTermsWait) {
    context.clauseTermsWaiting = true;
    context.constantCalculationWhenLeft = context.constantCalculation;
  } else {
    scopeLinker::linkAllClauseTerms(context);
  }
  if (!implementationsRun) processExportAndExternallyDirectives(context.unit);
  checkUnusedScopeParameters(context, implementationsRun);
}

void checkUnusedScopeParameters(phase4Context& context, bool implementationsRun) {
  context.unit->_getPassScope_nd(implementationsRun, [](eTree::eScope* scope) {
    if (scope->isImplement()) return true;
    for (const eTree::eTypeVariable* parameter : scope->parameterList()) {
      if (!eTree::is<eTree::eTypeVariable::name>(parameter)) continue;
      if (eTree::as<eTree::eTypeVariable::name>(parameter).info->isUsed()) continue;
      messageMgr::errorAndContinue(
          eTree::eTools::_getCursor_eTypeVariable(parameter),
          message::superfluouspolymorpicparameter(eTree::eTools::_typeVariable2Message(parameter)));
    }
    return true;
  });
}

void finishSemanticAnalyser(phase4Context& context, bool implementationsRun) {
  if (implementationsRun) context.step01FailedInFirstRun = false;
  context.clear();
}

void addTreeServices(eTree::treeServices& services) {
  services.conflicts = conflictChecker::conflictRules();
  services.calculate = &calculateServices();
}

} // namespace cvx::compiler::semanticsAnalysis
