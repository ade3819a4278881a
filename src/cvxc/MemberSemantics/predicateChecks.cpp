// Presence checks of one class implementation: its own members, the members of every interface it
// supports, then the members of its class declaration. A member is provided by its clauses, a
// resolution standing for clauses, a delegation or an inherited class; what is left is reported.
// Properties go to the property semantics, which decides and reports their implementation.
#include "cvxc/MemberSemantics/predicateChecks.h"

#include "cvxc/MemberSemantics/delegation.h"
#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/MemberSemantics/predicateInheritance.h"
#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/MemberSemantics/predicateResolutions.h"
#include "cvxc/MemberSemantics/propertySemantics.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::predicateChecks {

using namespace eTree;

namespace {

// The downcast is unchecked, so it relies on every class implementation being created as an
// eClassImplementationScope. The state methods used below, such as
// addSupportedPredicate_Implemented and addClauseFamily, are reached through it.
eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// Takes a snapshot of the member pointers, so that the checks run in the callers' loops and not
// inside the scope's own enumeration. The callback returns true to keep going. A scope without
// support yields an empty vector, and the callers then do nothing.
std::vector<const eMemberDeclaration*> membersOf(eScope* scope) {
  std::vector<const eMemberDeclaration*> members;
  if (eScopeSupport* support = scope->_scopeSupport())
    support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
      members.push_back(member);
      return true;
    });
  return members;
}

// The state of one implementation's check: the "predicates from" originals already examined, the
// ambiguities of the interface under examination and the delegate clauses not yet added.
struct checkState {
  eClassImplementation* implementation;
  // Kept for the whole implementation, so an original reached through two supported interfaces is
  // examined under the first one only.
  std::unordered_set<const eMemberInfo*> pfDuplicates;
  // Valid for one interface at a time: it is cleared before the interface's members are visited
  // and reported after the last of them.
  predicateInheritance::ambiguityRegistry ambiguities;
  // Filled by the delegation branch below and by the property semantics, which gets a reference to
  // it. addDelegateClauses empties it after each interface.
  std::vector<const eClause*> delegateClauses;
};

// --- The missing-clause report
// ------------------------------------------------------------------------------

const eClauseInfo* _tryFindFirstHomonymousClause(eSymbol name, eClassImplementation* implementation) {
  // Compares names only, never arity or type. For a missing p with one argument, clauses of a p
  // with two arguments are therefore found, which gives the reader of the error a useful place to
  // look. Only the first clause of a family is tested, and the enumeration stops at the first hit.
  const eClauseInfo* found = nullptr;
  implementation->_getClauseFamily_nd([&](eClauseFamily family) {
    const eClause* first = eTools::_tryGetFirstClauseFromFamily(family);
    if (first && first->name->name.symbol == name) found = first->info;
    return found == nullptr;
  });
  return found;
}

void seeAlso_NoClausesForPredicate(eScope* declaring, eSymbol name, eClassImplementation* implementation) {
  // For a member the implementation declares itself, the error position already lies there and a
  // second position would add nothing. Otherwise the note points at a clause of the same name, or
  // at the implementation when there is none.
  if (declaring == implementation) return;
  const eClauseInfo* clause = _tryFindFirstHomonymousClause(name, implementation);
  messageMgr::seeAlso(clause ? clause->_getCursor() : implementation->_getCursor());
}

// True only for an ellipsis combined with the C convention. An ellipsis predicate of another
// convention, or a C predicate with a fixed argument list, goes on to the ordinary missing-clause
// message.
bool predicateCanNotHaveClauses(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  const eTypeExpression* type = member->info->_getType();
  if (!is<eTypeExpression::arrowtype>(type)) return false;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  return is<eEllipsisType::ellipsis>(arrow.ellipsis) &&
         arrow.info->_tryGetCallingConvention() == eCallingConvention::cc_c;
}

// The cases run from special to general, and the first that applies ends the report. Retired
// members stay silent, and whatever is neither constructor nor predicate is dropped without a
// message. The substitution is used only in the final message, where it lets an interface member
// be shown with the type arguments of the supported interface; own members pass the null
// substitution.
void reportNoClausesForPredicateError(const eMemberDeclaration* member, eClassImplementation* implementation,
                                      typeSubstitution* substitution) {
  eMemberInfo* info = member->info;
  if (info->isRetired()) return;
  if (predicateCanNotHaveClauses(member)) {
    info->errorAndContinue(
        info->_getCursor(),
        message::predmustberesolvedexternally(eTools::_member2Message(member), implementation->_message()));
    return;
  }
  if (is<eMemberDeclaration::constructor>(member)) {
    info->errorAndContinue(info->_getCursor(),
                           message::constructormusthaveclause(eTools::_member2Message(member)));
    messageMgr::seeAlso(implementation->_getCursor());
    return;
  }
  if (!is<eMemberDeclaration::predicate>(member)) return;
  // The cast is valid only because the line before has excluded everything but predicates. A
  // predicate that implements a property is left out here, since its absence is a matter for the
  // property semantics.
  if (static_cast<ePredicateInfo*>(info)->implementationOfPropertyOpt()) return;
  info->errorAndContinue(info->_getCursor(),
                         message::noclausesforpredicate(eTools::_member2Message(member, substitution),
                                                        implementation->_message()));
  seeAlso_NoClausesForPredicate(info->getOwnScope(), member->name->name.symbol, implementation);
}

// --- Resolutions standing for clauses
// ------------------------------------------------------------------------------

bool isExternal(const eResolution* resolution) {
  return is<eResolution::externalpredicateresolution>(resolution) ||
         is<eResolution::externalfrompredicateresolution>(resolution);
}

// Names the resolutions that make clauses unnecessary. From-scope and interface resolutions are
// not among them: they only select the inherited class a member comes from, so an own member that
// has just one of those still gets the missing-clause error.
bool isResolutionReplaceClause(const eResolution* resolution) {
  return isExternal(resolution) || is<eResolution::renamepredicateresolution>(resolution);
}

void checkExternalResolveAndFlowPatternConflict(const eMemberDeclaration* member,
                                                const eResolution* resolution) {
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  if (!predicate || !isExternal(resolution)) return;
  const eTypeExpression* type = member->info->_getType();
  // Only an arrow type whose flow pattern is anyflow is an error. External code has no clauses
  // from which a flow could be derived, so the declaration has to state one.
  if (!is<eTypeExpression::arrowtype>(type) ||
      !is<eFlowPattern::anyflowpattern>(as<eTypeExpression::arrowtype>(type).flowPattern))
    return;
  predicate->errorAndContinue(predicate->_getCursor(),
                              message::externalpredmusthasflowpattern(eTools::_member2Message(member)));
}

// The retired test comes first and so covers rename resolutions too, while the remaining test
// concerns external ones alone. An external resolution is refused for an object member and for a
// monitor entry; a class member that is no monitor entry passes silently.
void check_IllegalPredicateResolution(const eResolution* resolution, const eMemberDeclaration* member,
                                      eClassImplementation* implementation) {
  if (member->info->isRetired()) {
    messageMgr::errorAndContinue(member->info->_getCursor(),
                                 message::implementationforretiredentity(eTools::_member2Message(member)));
    messageMgr::seeAlso(eTools::_getCursor_eResolution(resolution));
    return;
  }
  if (!isExternal(resolution)) return;
  if (eTools::_getMemberKind(member) != eMemberKind::objectmember &&
      !monitorSemantics::isMonitorEntry(member, implementation))
    return;
  member->info->errorAndContinue(
      eTools::_getCursor_ePredicateResolution(eTools::_tryGetPredicateResolution(resolution)),
      message::illegalpredicateresolution(eTools::_member2Message(member)));
  messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(member));
}

void markResolvedExternally(ePredicateInfo* predicate, const eResolution* resolution) {
  predicate->isResolvedExternally(true);
  // Just the external-from form carries a library, so the component name is set for that form
  // only; for the others the flag is all that is recorded.
  if (!is<eResolution::externalfrompredicateresolution>(resolution)) return;
  const std::u16string component = calculate::services().getFromComponentName(
      as<eResolution::externalfrompredicateresolution>(resolution).library);
  predicate->fromComponentNameOpt(mkName(component).text);
}

// --- API predicates
// ---------------------------------------------------------------------------------------------------

void checkApicallPredicateResolution(ePredicateInfo* predicate, const eMemberDeclaration* member,
                                     eClassImplementation* implementation) {
  // A predicate of the API convention may stand without any resolution, so finding none is no
  // error. The external-from form is recorded with its component; every other kind, the plain
  // external one included, is reported at the resolution with the declaration as second position.
  const eResolution* resolution =
      predicateResolutions::_tryGetResolutionForPredicateOrProperty(member, implementation);
  if (!resolution) return;
  if (is<eResolution::externalfrompredicateresolution>(resolution)) {
    markResolvedExternally(predicate, resolution);
    return;
  }
  predicate->errorAndContinue(eTools::_getCursor_eResolution(resolution),
                              message::illegalpredicateresolution(eTools::_member2Message(member)));
  messageMgr::seeAlso(predicate->_getCursor());
}

// The result says whether the member has been dealt with, not whether it is correct: true also
// follows a reported error, and the callers then stop. False means that the member is not an API
// predicate and the ordinary search for clauses or a resolution must go on.
bool tryCheckApicallPredicateDeclaration(const eMemberDeclaration* member,
                                         eClassImplementation* implementation) {
  if (!is<eMemberDeclaration::predicate>(member)) return false;
  const eTypeExpression* type = member->info->_getMayBeNormalizedType();
  if (!is<eTypeExpression::arrowtype>(type)) return false;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  if (arrow.info->_tryGetCallingConvention() != eCallingConvention::cc_apicall) return false;
  auto* predicate = static_cast<ePredicateInfo*>(member->info);
  // The declaration check reports the same illegal forms through this information and sets its
  // flag. Returning true here avoids a second message and also keeps the missing-clause report
  // away.
  if (predicate->errorFlag()) return true;
  const auto mode = arrow.info->_tryGetMode();
  // A mode that is not stated passes; only a stated mode other than procedure is refused. The
  // monitor question is put for this member in this implementation, whereas the declaration check
  // can only ask whether the declaring scope is a monitor.
  if (eTools::_getMemberKind(member) == eMemberKind::objectmember ||
      is<eFlowPattern::anyflowpattern>(arrow.flowPattern) ||
      (mode && *mode != basicTypes::predicateMode::pm_procedure) ||
      monitorSemantics::isMonitorEntry(member, implementation)) {
    predicate->errorAndContinue(predicate->_getCursor(),
                                message::illegalapicallpredicatedeclaration(eTools::_member2Message(member)));
    return true;
  }
  checkApicallPredicateResolution(predicate, member, implementation);
  return true;
}

// --- Own members
// ----------------------------------------------------------------------------------------------------------

void validatePredicateWithoutClauses(const eMemberDeclaration* member, eClassImplementation* implementation) {
  // Constructors leave before resolutions are looked at, so for them nothing but a clause will do.
  if (is<eMemberDeclaration::constructor>(member)) {
    reportNoClausesForPredicateError(member, implementation, typeSubstitution::null());
    return;
  }
  // Must precede the general resolution handling, because an API predicate has its own rules: no
  // resolution is fine, and a plain external one is an error.
  if (tryCheckApicallPredicateDeclaration(member, implementation)) return;
  const eResolution* resolution =
      predicateResolutions::_tryGetResolutionForPredicateOrProperty(member, implementation);
  if (resolution && isResolutionReplaceClause(resolution)) {
    // Neither check stops the flow. A faulty external resolution is reported, yet the predicate
    // still counts as resolved, so no missing-clause error is added on top.
    checkExternalResolveAndFlowPatternConflict(member, resolution);
    check_IllegalPredicateResolution(resolution, member, implementation);
    if (ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member))
      markResolvedExternally(predicate, resolution);
    return;
  }
  reportNoClausesForPredicateError(member, implementation, typeSubstitution::null());
}

void check_ScopePredicateClausesAndPropertyImplementations(eScope* scope,
                                                           eClassImplementation* implementation) {
  for (const eMemberDeclaration* member : membersOf(scope)) {
    // A predicate with clauses needs nothing here unless the implementation is a monitor: whether
    // its type admits clauses (which reads the type and its arrow information) is not asked.
    if (is<eMemberDeclaration::predicate>(member) && member->info->localMemberFirstClauseOpt() &&
        !scopeOf(implementation)->_tryGetMonitorKind())
      continue;
    if (!predicateLookUp::memberCanHaveClauses(member)) continue;
    // Members with a clause skip the validation but still reach the monitor registration below.
    // That is why the shortcut above may be taken only when the implementation has no monitor
    // kind.
    if (!member->info->localMemberFirstClauseOpt()) {
      if (is<eMemberDeclaration::property>(member))
        propertySemantics::validatePropertyImplementation(member, implementation);
      else
        validatePredicateWithoutClauses(member, implementation);
    }
    monitorSemantics::registerMonitorEntryIfAny(member, implementation);
  }
}

// --- Supported interfaces
// ----------------------------------------------------------------------------------------------

void validateInterfacePredicateClauses(checkState& state, eScope* interface, const eMemberDeclaration* member,
                                       typeSubstitution* substitution) {
  eClassImplementation* implementation = state.implementation;
  // Delegation is asked first and so wins over resolutions and inherited classes. The clause made
  // here is only queued, while the member is recorded as implemented at once. A retired member
  // gets neither a clause nor a report.
  if (const auto delegate = delegation::tryGetDelegateFact(implementation, interface, member)) {
    if (member->info->isRetired()) return;
    state.delegateClauses.push_back(delegation::_createDelegateClause(*delegate, member, substitution));
    scopeOf(implementation)->addSupportedPredicate_Implemented(member);
    monitorSemantics::registerMonitorEntryIfAny(member, implementation);
    return;
  }
  const eResolution* resolution =
      predicateResolutions::_tryGetResolutionForPredicateOrProperty(member, implementation);
  // A rename resolution that succeeds settles the member. If it does not, the resolution is kept,
  // because the search through the inherited classes comes next and the resolution is judged only
  // after that has failed too.
  if (resolution && predicateResolutions::tryInheritByRenameResolution(resolution, member, implementation))
    return;
  // With several possible classes the first is returned and the ambiguity is noted in the
  // registry. The member is then still recorded as inherited, so the ambiguity is its only error
  // and no missing-clause report follows.
  if (const eScopeExpr* inherited = predicateInheritance::_tryGetInheritForInterfacePredicateOrProperty(
          implementation, interface, member, state.ambiguities))
    if (eClassDeclaration* from = eTools::_tryScopeExpr2Class(inherited)) {
      monitorSemantics::checkInheritedMember(member, inherited, implementation);
      scopeOf(implementation)->addSupportedPredicate_Inherited(member, from);
      return;
    }
  // Any resolution ends the examination here, whatever its kind. The final report is thus reached
  // only by members with no delegation, no inherited class and no resolution.
  if (resolution) {
    checkExternalResolveAndFlowPatternConflict(member, resolution);
    if (isResolutionReplaceClause(resolution))
      check_IllegalPredicateResolution(resolution, member, implementation);
    return;
  }
  reportNoClausesForPredicateError(member, implementation, substitution);
}

void validateInterfacePredicateClausesAndPropertyImplementations(checkState& state, eScope* interface,
                                                                 const eMemberDeclaration* member,
                                                                 typeSubstitution* substitution) {
  eClassImplementation* implementation = state.implementation;
  if (tryCheckApicallPredicateDeclaration(member, implementation)) return;
  // Clauses are looked for before the duplicate test, so a member with clauses is recorded as
  // implemented under each interface that shows it, even if its original was examined before. Such
  // members never enter pfDuplicates.
  if (scopeOf(implementation)->_tryGetSupportedPredicateFirstClause(member)) {
    scopeOf(implementation)->addSupportedPredicate_Implemented(member);
    monitorSemantics::registerMonitorEntryIfAny(member, implementation);
    return;
  }
  // If two interfaces take p from the same original, the first visit inserts it and examines p; at
  // the second, insert yields false and the member is skipped. Without this a missing p would be
  // reported twice.
  if (!state.pfDuplicates.insert(eTools::_getPFOriginalInfo(member)).second) return;
  if (is<eMemberDeclaration::property>(member)) {
    propertySemantics::validateInterfacePropertyImplementation(
        implementation, interface, member, substitution, state.ambiguities, state.delegateClauses);
    return;
  }
  // The property branch above answers for these predicates through their property, so they must
  // not be reported as missing on their own.
  if (eTools::isInternalPropertyPredicate(member)) return;
  validateInterfacePredicateClauses(state, interface, member, substitution);
}

void check_InterfacePredicateClausesAndPropertyImplementations(checkState& state, eScope* interface,
                                                               typeSubstitution* substitution) {
  state.ambiguities.clear();
  for (const eMemberDeclaration* member : membersOf(interface)) {
    if (!predicateLookUp::memberCanHaveClauses(member)) continue;
    validateInterfacePredicateClausesAndPropertyImplementations(state, interface, member, substitution);
    monitorSemantics::registerMonitorEntryIfAny(member, state.implementation);
  }
  // Reporting waits for the last member because the number of ambiguities in the interface decides
  // between one message for the whole interface and one for each member.
  state.ambiguities.reportAmbiguityErrorAll(state.implementation);
}

void addDelegateClauses(checkState& state) {
  // Each generated clause becomes a family of its own. The list is cleared afterwards, or the next
  // interface would add the same clauses again.
  for (const eClause* clause : state.delegateClauses)
    scopeOf(state.implementation)->addClauseFamily(mkList<eClause>({clause}));
  state.delegateClauses.clear();
}

void check_SupportedScopesPredicateClausesAndPropertyImplementations(checkState& state) {
  eScopeSupport* support = state.implementation->_scopeSupport();
  std::vector<const eTypeExpression*> superTypes;
  support->_getSuperType_nd(support->parameterList_typeExpression(), [&](const eTypeExpression* type) {
    superTypes.push_back(type);
    return true;
  });
  for (const eTypeExpression* type : superTypes) {
    // Only object types whose scope is an interface definition are followed. An interface already
    // marked with a scope error is passed over, so that its own faults do not cause further
    // messages at each implementation.
    if (!is<eTypeExpression::objecttype>(type)) continue;
    const auto& object = as<eTypeExpression::objecttype>(type);
    eScope* interface = object.scope;
    if (!interface || !interface->_isInterfaceDefinition()) continue;
    if (eScopeSite* site = interface->_scopeSite(); site && site->_scopeErrorFlag()) continue;
    // The substitution ties the interface's type parameters to the arguments written at this
    // support, and it serves both the messages and the generated delegate clauses.
    check_InterfacePredicateClausesAndPropertyImplementations(
        state, interface, interface->_getTypeSubstitution(object.parameters));
    addDelegateClauses(state);
  }
}

} // namespace

void check_PredicateClausesAndPropertyImplementationsAll(eClassImplementation* implementation) {
  checkState state{implementation, {}, {}, {}};
  check_ScopePredicateClausesAndPropertyImplementations(implementation, implementation);
  check_SupportedScopesPredicateClausesAndPropertyImplementations(state);
  // An implementation may have no class declaration, in which case this last pass is left out. The
  // checks of its members are still made against the implementation, where clauses and resolutions
  // are found.
  if (eClassDeclarationScope* declaration = scopeOf(implementation)->_tryGetClassDeclaration())
    check_ScopePredicateClausesAndPropertyImplementations(declaration, implementation);
}

} // namespace cvx::compiler::predicateChecks
