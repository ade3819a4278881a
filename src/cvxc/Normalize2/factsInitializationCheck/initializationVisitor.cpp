// The term rules of the initialisation walk. In the normal mode (constructor bodies and the
// local clauses they call) assertions add to the facts initialised so far, and a use of the
// object while an object fact is still missing gives c657 and asks for a run-time check of each
// missing fact. In the dependency mode (initializer bodies) the walk only records which facts
// each asserted fact, or each bound variable, reads.
#include "cvxc/Normalize2/factsInitializationCheck/factsCheck.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::factsInitializationCheck {

namespace {
const eMemberDeclaration* memberOf(const eSelector* selector) {
  return selector->info->_tryGetMemberDeclaration();
}
eList<eTerm> withoutFirst(eList<eTerm> terms) {
  return eList<eTerm>{terms.items + 1, terms.count - 1};
}
} // namespace

// --- Fact operations --------------------------------------------------------------------------

void factsCheck::visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                     const eTerm* second, eFactOperationKind operation) {
  if (!eTools::isAssertionFactOperation(operation)) {
    eTermVisitorSupport::visit_factOperation(info, fact, result, second, operation);
    return;
  }
  if (visitormode_ == visitorMode::vm_checkdependence) {
    eFactInfo* asserted = is<eTerm::termapplication>(fact) ? _tryGetFactInfo_eTerm(fact) : nullptr;
    if (asserted) {
      eFactInfo* outer = std::exchange(currentassertedfact_, asserted);
      visit_eTerm_list(as<eTerm::termapplication>(fact).arguments);
      currentassertedfact_ = outer;
    } else {
      visit_eTerm(fact);
    }
    if (is<eFactLocation::location>(result)) visit_eLocation(as<eFactLocation::location>(result).where);
    visit_eTerm(second);
    return;
  }
  // The asserted value is read before the fact counts as set, so `f := f + 1` on an unset f is a
  // read of f; the fact's own name is no read.
  eFactInfo* asserted = _getFactInfo_eTerm(fact);
  if (is<eTerm::termapplication>(fact)) visit_eTerm_list(as<eTerm::termapplication>(fact).arguments);
  if (isNotErroneousUserObjectFact(asserted)) initedfactsindynamics_.add(asserted);
  if (is<eFactLocation::location>(result)) visit_eLocation(as<eFactLocation::location>(result).where);
  visit_eTerm(second);
}

// --- Names ------------------------------------------------------------------------------------

void factsCheck::visit_namedTerm(eTermInfo* info, const eScopeExprOpt*, const eSelector* selector) {
  const eMemberDeclaration* member = memberOf(selector);
  if (!member) return;
  if (visitormode_ == visitorMode::vm_checkdependence) {
    if (eFactInfo* fact = eTools::_tryGetFactInfoFromFactOrFunctor(member))
      maybeAddDependency(fact, info->_getCursor());
    return;
  }
  if (ifMemberUsageRequiresInitializedObject(member) && !isAlreadyInitializedFact_inVisitor(member))
    check_useNotInitializedObject(info, false);
}

bool factsCheck::ifMemberUsageRequiresInitializedObject(const eMemberDeclaration* member) const {
  if (eTools::is_Constructor(member)) return false;
  eFactInfo* fact = eTools::_tryGetFactInfoFromFactOrFunctor(member);
  const bool objectFact = fact && fact->factKind() == eMemberKind::objectmember;
  const bool objectFunctor = is<eMemberDeclaration::functor>(member) && objectFact;
  if (!eTools::is_ObjectMember(member) && !objectFunctor) return false;
  // Reading a fact that may fail or have no value cannot be a use of an unfinished object.
  if (!objectFact) return true;
  return fact->factMode() == basicTypes::predicateMode::pm_procedure ||
         fact->factMode() == basicTypes::predicateMode::pm_multi;
}

bool factsCheck::isAlreadyInitializedFact_inVisitor(const eMemberDeclaration* member) {
  eFactInfo* fact = eTools::_tryGetFactInfo(member);
  if (!fact) return true;
  const singleFactInfo* entry = singlefact_.find(fact);
  return !entry || entry->mode == initMode::im_staticinitialization ||
         (fact->isSingleUserObjectFact() && initedfactsindynamics_.contains(fact)) ||
         fact->factKind() == eMemberKind::classmember;
}

// --- Uses of the object -----------------------------------------------------------------------

void factsCheck::check_useNotInitializedObject(eBaseInfo* info, bool allClauses) {
  bool missing = false;
  for (auto& [fact, entry] : singlefact_.entries()) {
    if (entry.mode == initMode::im_staticinitialization || !isconstructorclausecheck_) continue;
    if (!fact->isSingleUserObjectFact() || initedfactsindynamics_.contains(fact)) continue;
    const_cast<eFactInfo*>(fact)->registerFactInitializationCheck(allClauses, currentclauseinfo_);
    missing = true;
  }
  if (!missing) return;
  messageMgr::warning(info->_getCursor(), message::usenotinitializedobject());
}

bool factsCheck::isThis(const eTerm* term) const {
  return currentclauseinfo_ && currentclauseinfo_->isThisVariable_eTerm(term);
}

void factsCheck::visit_location(eTermInfo* info, const eLocation* where) {
  eTermVisitorSupport::visit_location(info, where);
  if (visitormode_ == visitorMode::vm_checkdependence) {
    if (is<eLocation::variablename>(where))
      maybeAddDependencies_variableUsage(eTools::_getVariableInfo(where));
    return;
  }
  if (currentclauseinfo_ && currentclauseinfo_->isThisVariable_eLocation(where))
    check_useNotInitializedObject(info, false);
}

void factsCheck::visit_childThis(eTermInfo* info, const eLocation*) {
  check_useNotInitializedObject(info, true);
}

void factsCheck::visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                 const eSelector* selector) {
  if (visitormode_ == visitorMode::vm_checkdependence) {
    if (const eMemberDeclaration* member = memberOf(selector))
      if (eFactInfo* fact = eTools::_tryGetFactInfoFromFactOrFunctor(member))
        maybeAddDependency(fact, info->_getCursor());
    return;
  }
  if (is<eTerm::objectselectorapplication>(object) &&
      isThis(as<eTerm::objectselectorapplication>(object).object))
    check_useNotInitializedObject(info, false);
}

// --- Calls ------------------------------------------------------------------------------------

void factsCheck::visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) {
  if (visitormode_ == visitorMode::vm_checkdependence) {
    eTermVisitorSupport::visit_termApplication(info, applied, arguments);
    return;
  }
  doVisit_termApplication(applied, arguments);
}

// A call of a local clause walks that clause's body in place of the call; passing `This` to it
// is then no use of the object, nor is passing it to a constructor.
void factsCheck::doVisit_termApplication(const eTerm* applied, eList<eTerm> arguments) {
  const bool thisFirst = !arguments.empty() && isThis(arguments[0]);
  if (is<eTerm::namedterm>(applied)) {
    if (const eClause* local = _lookUpClause_eNamedTermInfo(as<eTerm::namedterm>(applied).selector)) {
      visit_eTerm_list(arguments);
      check_eClause(local);
      return;
    }
  }
  if (is<eTerm::objectselectorapplication>(applied) &&
      isThis(as<eTerm::objectselectorapplication>(applied).object)) {
    if (const eClause* local =
            _lookUpClause_eNamedTermInfo(as<eTerm::objectselectorapplication>(applied).selector)) {
      visit_eTerm_list(thisFirst ? withoutFirst(arguments) : arguments);
      check_eClause(local);
      return;
    }
  }
  const eMemberDeclaration* callee =
      is<eTerm::namedterm>(applied) ? memberOf(as<eTerm::namedterm>(applied).selector) : nullptr;
  const bool constructorOnThis = thisFirst && callee && eTools::is_Constructor(callee);
  visit_eTerm_list(constructorOnThis ? withoutFirst(arguments) : arguments);
  visit_eTerm(applied);
}

// --- Dependencies -----------------------------------------------------------------------------

void factsCheck::visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) {
  if (visitormode_ != visitorMode::vm_checkdependence || !is<eLocation::variablename>(where)) {
    eTermVisitorSupport::visit_bind(info, where, value);
    return;
  }
  const variableInfo* outer = std::exchange(currentbindingvariable_, eTools::_getVariableInfo(where));
  visit_eTerm(value);
  currentbindingvariable_ = outer;
}

void factsCheck::maybeAddDependency(eFactInfo* fact, const cursor& at) {
  if (fact->isInternal() || (!currentbindingvariable_ && !currentassertedfact_)) return;
  if (ignoredependencyonclassfact_ && fact->factKind() != eMemberKind::objectmember) return;
  std::vector<dependency>& reads = currentassertedfact_
                                       ? factdependency_.insert(currentassertedfact_, {})
                                       : variabledependency_.insert(currentbindingvariable_, {});
  for (const dependency& read : reads)
    if (read.fact == fact) return;
  reads.push_back(dependency{fact, at});
}

void factsCheck::maybeAddDependencies_variableUsage(const variableInfo* variable) {
  const std::vector<dependency>* reads = variabledependency_.find(variable);
  if (!reads) return;
  // A copy: the reads may be recorded under this same variable while they are passed on.
  const std::vector<dependency> passed = *reads;
  for (const dependency& read : passed) maybeAddDependency(read.fact, read.at);
}

} // namespace cvx::compiler::factsInitializationCheck
