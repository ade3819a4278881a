// The clauses of monitor classes, rewritten once reduced. An entry (a predicate, or the accessors
// of a property) runs between entering the monitor (waiting for its guard when it has one) and
// leaving it, the leave in a finally part so that it runs however the body ends. A constructor of an object
// monitor evaluates the guards after its body. A finaliser written in the program of an object monitor closes
// the monitor in a finally part; it is extended here, after its clauses were joined into one, so that a
// finaliser of several clauses closes the monitor as well.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler {

namespace {

// An unqualified name of the member, of the type.
const eTerm* _mk_NamedTerm(const cursor& at, const eMemberDeclaration* member, const eTypeExpression* type) {
  eNamedTermInfo* named = eNamedTermInfo::_new(at, type, type, member);
  return mkTerm::namedterm(eTermInfo::_new(at, type, type), mkScopeExprOpt::noscope(),
                           mk_eSelector(named, member->name->name));
}

const eTerm* _mk_PredicateCall(const cursor& at, const eMemberDeclaration* predicate,
                               eList<eTerm> arguments) {
  const eTypeExpression* type = eTools::_getMemberNormalizedType(predicate);
  const eTypeExpression* returned = eTools::_getReturnType_arrowType(type);
  eApplicationInfo* info = eApplicationInfo::_new(at, returned, returned);
  info->setFlowPattern(eTools::_getFlowPattern_arrowType(type));
  return mkTerm::termapplication(info, _mk_NamedTerm(at, predicate, type), arguments);
}

const eTerm* _mk_HandleArgument(const cursor& at, const eMemberDeclaration* fact) {
  return _mk_NamedTerm(
      at, fact, eTools::_mk_typeName(builtIn::embeddedScopesBuilder::declarations().handleDeclaration, at));
}

const eTerm* finallyTerm(const cursor& at, const eTerm* goal, const eTerm* always) {
  return mkTerm::finallyterm(eFormulaInfo::_new(at), goal, always);
}

// The entry a clause of the predicate runs in: an accessor of a property runs in the property's
// entry, so that reading and writing the property are guarded as the class's predicates are.
eMonitorEntry* monitorEntryOf(const eClassImplementationScope& scope, ePredicateInfo* predicate) {
  if (ePropertyInfo* property = predicate->implementationOfPropertyOpt())
    if (eMonitorEntry* entry = scope._tryGetMonitorEntry(property)) return entry;
  return scope._tryGetMonitorEntry(predicate);
}

} // namespace

const eClause* expressionsReduction::_updateMonitorClause_IfAny(const eClause* clause) {
  auto* scope = dynamic_cast<eClassImplementationScope*>(implementation_);
  // Every class the compiler implements is such a scope; the built-in monitor predicates are always
  // declared.
  if (!scope) {
    if (implementation_ && implementation_->isMonitor())
      messageMgr::internalErrorf(clause->info->_getCursor(), u"%s: A monitor class without its scope",
                                 u"expressionsReduction::_updateMonitorClause_IfAny");
    return clause;
  }
  const eMemberDeclaration* monitorFact = scope->monitorCriticalRegion();
  const eMemberDeclaration* declared = clause->info->_tryGetMemberDeclaration();
  ePredicateInfo* predicate = declared ? eTools::_tryGetPredicateInfo(declared) : nullptr;
  if (!monitorFact || !predicate) return clause;
  const builtIn::builtInDeclarations& builtIns = builtIn::embeddedScopesBuilder::declarations();
  if (!builtIns.enterMonitorPredicateDeclaration || !builtIns.enterGuardedMonitorPredicateDeclaration ||
      !builtIns.leaveMonitorPredicateDeclaration || !builtIns.handleDeclaration) {
    messageMgr::internalErrorf(clause->info->_getCursor(), u"%s: The built-in monitor predicates are missing",
                               u"expressionsReduction::_updateMonitorClause_IfAny");
  }
  const bool objectMonitor = scope->_tryGetMonitorKind() == eMemberKind::objectmember;
  const cursor at = eTools::_getCursor_eTerm(clause->body);
  const eTerm* body = nullptr;
  if (predicate->isConstructor() && objectMonitor) {
    const eMemberDeclaration* guards = scope->evaluateGuardsPredicate();
    if (!guards) return clause;
    body = eTools::_mk_andTerm(clause->body, _mk_PredicateCall(at, guards, {}));
  } else if (eMonitorEntry* entry = monitorEntryOf(*scope, predicate)) {
    if (objectMonitor && state_.needscheckthis) state_.isusedthis = true;
    const eTerm* handle = _mk_HandleArgument(at, monitorFact);
    const eTerm* enter =
        entry->guardControlFact()
            ? _mk_PredicateCall(at, builtIns.enterGuardedMonitorPredicateDeclaration,
                                mkList<eTerm>({handle, _mk_HandleArgument(at, entry->guardControlFact())}))
            : _mk_PredicateCall(at, builtIns.enterMonitorPredicateDeclaration, mkList<eTerm>({handle}));
    const eMemberDeclaration* leaveGuarded = scope->leaveGuardedMonitorPredicate();
    const eTerm* leave = leaveGuarded
                             ? _mk_PredicateCall(at, leaveGuarded, {})
                             : _mk_PredicateCall(at, builtIns.leaveMonitorPredicateDeclaration,
                                                 mkList<eTerm>({_mk_HandleArgument(at, monitorFact)}));
    body = finallyTerm(at, eTools::_mk_andTerm(enter, clause->body), leave);
  } else {
    const auto finaliser = scope->finalizePredicateInfo();
    const eMemberDeclaration* close = scope->closeMonitorPredicate();
    if (!objectMonitor || !finaliser || finaliser->first != predicate || !finaliser->second || !close)
      return clause;
    body = finallyTerm(at, clause->body, _mk_PredicateCall(at, close, {}));
  }
  return mk_eClause(clause->info, clause->name, clause->arguments, clause->result, body);
}

} // namespace cvx::compiler
