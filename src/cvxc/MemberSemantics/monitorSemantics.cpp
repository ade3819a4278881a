// Monitor checks, entries and guards. Declaration checks report straight to the message manager;
// the entry mode and a wrong guard go through the member's or the clause's information.
#include "cvxc/MemberSemantics/monitorSemantics.h"

#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::monitorSemantics {

using namespace eTree;

namespace {

// Enforces the rules for monitors and ties guards to monitor entries. The declaration checks only
// report, while the entry functions decide whether a member is an entry and record it in the
// implementation's scope. validateGuardsForClauses drives the guard part: for the first clause of
// a family it compares the guard's name with the member, registers the entry and stores the guard
// predicate in its record. A guard written as an anonymous predicate is first turned into a member
// with one clause by the builders at the end. Clauses must already be linked to their members, as
// families without a member are skipped.
eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

} // namespace

// --- Declaration checks -----------------------------------------------------------------------------------

void checkMonitorIfAny_eClassDeclaration(eClassDeclaration* declaration) {
  auto* scope = static_cast<eClassDeclarationScope*>(declaration);
  const eScopeExpr* construction = scope->constructionExpr();
  // Both conditions are needed for an error: a monitor class without a construction type passes,
  // and so does a regular class with one.
  if (!scope->isMonitor() || !construction) return;
  messageMgr::errorAndContinue(scope->_getCursor(),
                               message::monitorclassconstructsobjects(scope->_message()));
  messageMgr::seeAlso(eTools::_getCursor_eScopeExpr(construction));
}

void checkMonitorInterfaceSupportIfAny(eScope* scope, const eScopeExpr* supported) {
  // Only one direction is rejected, a regular interface supporting a monitor interface. A monitor
  // interface may support either sort, and scopes that are not interfaces leave here unchecked.
  if (!scope->isInterface() || scope->isMonitor()) return;
  eInterfaceDefinition* interface = eTools::_tryScopeExpr2Interface(supported);
  if (!interface || !interface->isMonitor()) return;
  messageMgr::errorAndContinue(scope->_getCursor(), message::regularinterfacesupportsmonitorinterface(
                                                        scope->_message(), interface->_message()));
  messageMgr::seeAlso(eTools::_getCursor_eScopeExpr(supported));
}

void checkPredicatesOrProperiesFrom(eScope* scope, const eScopeExpr* from) {
  eInterfaceDefinition* interface = eTools::_tryScopeExpr2Interface(from);
  // A monitor scope may take members from a monitor interface, so the error is for regular scopes
  // only. It is placed at the from expression, with the interface as the related position.
  if (!interface || !interface->isMonitor() || scope->isMonitor()) return;
  messageMgr::errorAndContinue(
      eTools::_getCursor_eScopeExpr(from),
      message::illegalpredicatesorpropertiesfrommonitor(scope->_message(), eTools::_scopeExpr2Message(from)));
  messageMgr::seeAlso(interface->_getCursor());
}

void checkInheritFromMonitorIfAny(const eScopeExpr* inherited) {
  // The cast of a null pointer stays null, so the test below also covers an expression that does
  // not name a class.
  auto* declaration = static_cast<eClassDeclarationScope*>(eTools::_tryScopeExpr2Class(inherited));
  if (!declaration) return;
  // What counts is the type of the objects the class constructs, not the class itself. A class
  // without a construction type, or whose type is not an object type, cannot lead to the error.
  const eTypeExpression* type = declaration->_tryGetFormalConstructionType();
  if (!type || !is<eTypeExpression::objecttype>(type)) return;
  eScope* objects = as<eTypeExpression::objecttype>(type).scope;
  if (!objects || !objects->isMonitor()) return;
  messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(inherited),
                               message::inheritsfrommonitor(declaration->_message()));
  messageMgr::seeAlso(declaration->_getCursor());
}

// --- Entries
// ------------------------------------------------------------------------------------------------------

std::optional<eMemberKind> _tryGetMonitorKind(eScope* scope) {
  // The three kinds of scope are tried in turn and each answers for itself; any other scope gives
  // no kind, just as one that is not a monitor may.
  if (eClassImplementation* implementation = scope->_isClassImplementation())
    return scopeOf(implementation)->_tryGetMonitorKind();
  if (eClassDeclaration* declaration = scope->_isClassDeclaration())
    return static_cast<eClassDeclarationScope*>(declaration)->_tryGetMonitorKind();
  if (eInterfaceDefinition* interface = scope->_isInterfaceDefinition())
    return static_cast<eInterfaceDefinitionScope*>(interface)->_tryGetMonitorKind();
  return std::nullopt;
}

// Filters out what cannot be an entry: members without predicate information, constructors, wrap
// constructors and local predicates. Properties pass through the same filter by way of their
// predicate information.
ePredicateInfo* _tryGetPublicPredicateOrPropertyInfo(const eMemberDeclaration* member) {
  ePredicateInfo* predicate = eTools::_tryGetPredicateOrPropertyPredicateInfo(member);
  if (!predicate || predicate->isConstructor() || predicate->isWrapConstructor() || predicate->isLocal())
    return nullptr;
  return predicate;
}

// Decides entry status for the guard checks, the inheritance check and the registration, so a
// change here affects all three. The result carries the kind and the predicate information, which
// callers need to register the entry.
std::optional<monitorEntryInfo> tryGetMonitorEntry_info(const eMemberDeclaration* member,
                                                        eClassImplementation* implementation) {
  const std::optional<eMemberKind> kind = scopeOf(implementation)->_tryGetMonitorKind();
  // The member must be of the monitor's own kind: when the monitor kind is objectmember, a class
  // member of the same implementation is not an entry.
  if (!kind || eTools::_getMemberKind(member) != *kind) return std::nullopt;
  ePredicateInfo* predicate = _tryGetPublicPredicateOrPropertyInfo(member);
  if (!predicate) return std::nullopt;
  // An object member whose predicate belongs to an interface counts only if the class declaration
  // supports that interface. Without a declaration or an owning scope the test is skipped and the
  // member remains an entry.
  if (*kind == eMemberKind::objectmember) {
    eClassDeclarationScope* declaration = scopeOf(implementation)->_tryGetClassDeclaration();
    eScope* owner = predicate->getOwnScope();
    if (declaration && owner && owner->_isInterfaceDefinition() && !declaration->isSupportedInterface(owner))
      return std::nullopt;
  }
  return monitorEntryInfo{*kind, predicate};
}

bool isMonitorEntry(const eMemberDeclaration* member, eClassImplementation* implementation) {
  return tryGetMonitorEntry_info(member, implementation).has_value();
}

// Rejects the modes multi and nondeterm for an entry; a determ entry, for instance, passes.
// Properties have no such mode to check and return at the first test.
void checkEntryMode(ePredicateInfo* predicate, const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return;
  const basicTypes::predicateMode mode = eTools::_getMode_eMemberDeclaration(member);
  if (mode != basicTypes::predicateMode::pm_multi && mode != basicTypes::predicateMode::pm_nondeterm) return;
  // A predicate already marked as erroneous does not get this message on top of the earlier one.
  if (predicate->errorFlag()) return;
  predicate->errorAndContinue(predicate->_getCursor(),
                              message::monitorenrtryhasillegalpredicatemode(
                                  eTools::_member2Message(member), basicTypes::_predicateMode2String(mode)));
}

// Does not ask whether the member's scope is a monitor, so the caller must pass only members for
// which the entry rules apply.
void initialMonitorEntryCheck(const eMemberDeclaration* member) {
  if (ePredicateInfo* predicate = _tryGetPublicPredicateOrPropertyInfo(member))
    checkEntryMode(predicate, member);
}

// An entry may not get its implementation through inheritance. The error stands at the inherit
// expression, and the entry's declaration is given as the related position.
void checkInheritedMember(const eMemberDeclaration* member, const eScopeExpr* inherited,
                          eClassImplementation* implementation) {
  if (!isMonitorEntry(member, implementation)) return;
  messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(inherited),
                               message::illegalinheritanceformonitorentry(
                                   eTools::_member2Message(member), eTools::_scopeExpr2Message(inherited)));
  messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(member));
}

// Registers an entry whether or not it has a guard; a member that is not an entry is ignored
// without a message.
void registerMonitorEntryIfAny(const eMemberDeclaration* member, eClassImplementation* implementation) {
  if (const auto entry = tryGetMonitorEntry_info(member, implementation))
    scopeOf(implementation)->_registerMonitorEntry(entry->predicate, member);
}

// --- Guards
// --------------------------------------------------------------------------------------------------------

namespace {

// A guard named by a local nullary determ predicate of the implementation; c200 otherwise.
const eMemberDeclaration* _tryLookUp_GuardPredicate(const eSelector* selector,
                                                    eClassImplementation* implementation) {
  // The request asks for arity 0 and no return value, and is silent because a failure gets the
  // more specific guard message below.
  const eScope::lookUpIdent request{
      selector->name.symbol, 0,
      eScope::lookUpKind::nodomain(eScope::returnKind::returnsvoid,
                                   eScope::parenthesesKind::nomatterparentheskind,
                                   eScope::isObjectKind::nomatterisobject),
      eScope::reportError::silent()};
  const eMemberDeclaration* first = nullptr;
  for (const eMemberDeclaration* member : implementation->_lookUp_inScopeOnly(request)) {
    if (!is<eMemberDeclaration::predicate>(member)) continue;
    const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
    if (!predicate || !predicate->isLocal() || predicate->isWrapConstructor()) continue;
    // The first local predicate settles the matter: if its mode is not determ, the name is refused
    // and later candidates are not tried.
    first = member;
    break;
  }
  if (first && eTools::_getMode_eMemberDeclaration(first) == basicTypes::predicateMode::pm_determ)
    return first;
  // For an implementation shown as "m" and a guard named "ready" the message names "m::ready/0".
  messageMgr::errorAndContinue(selector->info->_getCursor(),
                               message::guardpredicatenameexpected(implementation->_message() + u"::" +
                                                                   std::u16string(selector->name.text) +
                                                                   u"/0"));
  return nullptr;
}

// Accepts two forms of guard: an unqualified name, which must lead to an existing predicate, and
// an anonymous predicate without arguments or result, for which a member is generated. Anything
// else, including a name with a scope qualifier, falls through to the error at the end. A null
// result means that an error has been reported.
const eMemberDeclaration* _tryProcessGuardDefinition(const eTerm* guard, eMemberKind kind,
                                                     eClassImplementation* implementation) {
  if (is<eTerm::namedterm>(guard) && is<eScopeExprOpt::noscope>(as<eTerm::namedterm>(guard).scope))
    return _tryLookUp_GuardPredicate(as<eTerm::namedterm>(guard).selector, implementation);
  if (is<eTerm::anonymouspredicateterm>(guard)) {
    const auto& anonymous = as<eTerm::anonymouspredicateterm>(guard);
    // A missing argument list and an empty one mean the same here.
    const bool nullary = !anonymous.arguments || anonymous.arguments->empty();
    if (nullary && is<eTerm::noterm>(anonymous.result)) {
      const cursor at = anonymous.info->_getCursor();
      // An anonymous predicate named "p" becomes the member "_p_guard".
      const eName name = mkName(u"_" + std::u16string(anonymous.info->predicateName()) + u"_guard");
      // The member gets the entry's kind, so an object entry has an object member as guard, and
      // determ is the same mode a named guard must have. The declaration has to come first because
      // the clause refers to it.
      const eMemberDeclaration* predicate =
          _add_InternalNullaryPredicateDecl(at, name, implementation, kind, eCallingConvention::cc_ravave,
                                            basicTypes::predicateMode::pm_determ);
      add_InternalNullaryPredicateClause(at, predicate, anonymous.body, implementation);
      return predicate;
    }
  }
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(guard), message::illegalguarddefinition());
  return nullptr;
}

const eClause* _tryFindClauseForMonitorEntry_byName(eSymbol name, eClassImplementation* implementation) {
  const eClause* found = nullptr;
  // The callback returns true to go on and false to stop, so the walk ends at the first matching
  // family. A family of the right name that has no linked member, or whose member is not an entry,
  // is passed over.
  implementation->_getClauseFamily_nd([&](eClauseFamily family) {
    const eClause* first = eTools::_tryGetFirstClauseFromFamily(family);
    if (!first || first->name->name.symbol != name) return true;
    const eMemberDeclaration* member = first->info->_tryGetMemberDeclaration();
    if (member && isMonitorEntry(member, implementation)) found = first;
    return found == nullptr;
  });
  return found;
}

// Tells two mistakes apart: if the named entry has clauses elsewhere, the guard is merely
// misplaced and the message points to them; otherwise no entry of that name has clauses in the
// implementation. The guard's first part serves as the symbol to search for, its second as the
// text in the message.
void report_IncorrectGuard(const eClauseInfo::entryGuardInfo& guard, const eMemberDeclaration* member,
                           eClassImplementation* implementation) {
  if (const eClause* entryClause = _tryFindClauseForMonitorEntry_byName(guard.first.data(), implementation)) {
    messageMgr::errorAndContinue(
        guard.position, message::guardmustbeplacedbeforecorrectclauses(eTools::_member2Message(member),
                                                                       eTools::_clause2Message(entryClause)));
    messageMgr::seeAlso(entryClause->info->_getCursor());
    return;
  }
  messageMgr::errorAndContinue(guard.position, message::nomonitorentryclausesfortheguard(
                                                   std::u16string(guard.second), implementation->_message()));
}

void validateClauseFamilyIfMonitorEntry(eClauseInfo* clause, const eMemberDeclaration* member,
                                        eClassImplementation* implementation) {
  const std::optional<eClauseInfo::entryGuardInfo> guard = clause->entryGuardInfoOpt();
  if (!guard) return;
  // A guard must stand at the clauses of the entry it names. One naming "a" but attached to the
  // clauses of "b" is reported here, before asking whether "b" is an entry at all.
  if (guard->first.data() != member->name->name.symbol) {
    report_IncorrectGuard(*guard, member, implementation);
    return;
  }
  const std::optional<monitorEntryInfo> entry = tryGetMonitorEntry_info(member, implementation);
  if (!entry) {
    clause->errorAndContinue(
        clause->_getCursor(),
        message::guardfornotmonitorentry(eTools::_member2Message(member), std::u16string(guard->second)));
    messageMgr::seeAlso(eTools::_getCursor_eMemberDeclaration(member));
    return;
  }
  // The entry is registered before its guard is examined, so an invalid guard still leaves a
  // registered entry, just without a guard predicate set here.
  eMonitorEntry* record = scopeOf(implementation)->_registerMonitorEntry(entry->predicate, member);
  if (const eMemberDeclaration* predicate =
          _tryProcessGuardDefinition(guard->term, entry->kind, implementation))
    record->guardPredicate(predicate);
}

} // namespace

void validateGuardsForClauses(eClassImplementation* implementation) {
  // Handling an anonymous guard adds a clause family to the implementation while this loop runs,
  // so the list walked here must not be one that addClauseFamily changes.
  for (eClauseFamily family : predicateLookUp::clauseFamiliesOf(implementation)) {
    // Only the first clause of a family is examined, so that is where the guard information has to
    // be.
    const eClause* first = eTools::_tryGetFirstClauseFromFamily(family);
    if (!first) continue;
    if (const eMemberDeclaration* member = first->info->_tryGetMemberDeclaration())
      validateClauseFamilyIfMonitorEntry(first->info, member, implementation);
  }
}

// --- Builders
// -----------------------------------------------------------------------------------------------------

const eMemberDeclaration* _add_InternalNullaryPredicateDecl(const cursor& at, eName name,
                                                            eClassImplementation* implementation,
                                                            eMemberKind kind, eCallingConvention convention,
                                                            basicTypes::predicateMode mode) {
  // Builds the type of a predicate with no arguments, no ellipsis and no result; the arity of 0 is
  // set on the arrow type and again in the predicate information, and the two must agree.
  eArrowTypeInfo* arrow = eArrowTypeInfo::_new(at, mode, convention);
  arrow->originalArity(0);
  const eTypeExpression* type =
      mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                  mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  ePredicateInfo* predicate = ePredicateInfo::_new(at, 0, name.text, implementation, type);
  const eMemberDeclaration* member =
      mkMemberDeclaration::predicate(predicate, mk_eMemberName(name), kind, mkTerm::noterm());
  // Once added, the member is part of the implementation like a written one, and it still needs a
  // clause from add_InternalNullaryPredicateClause.
  implementation->addMember_withCheck(member);
  return member;
}

// Gives a generated predicate its only clause. The member must already exist, since its name
// becomes the clause name and the clause is bound to it.
void add_InternalNullaryPredicateClause(const cursor& at, const eMemberDeclaration* member, const eTerm* body,
                                        eClassImplementation* implementation) {
  eClauseInfo* info = eClauseInfo::_new(at);
  const eClause* clause =
      mk_eClause(info, mk_eClauseName(eBaseInfo::_new(at), member->name->name), {}, mkTerm::noterm(), body);
  // Generated clauses are bound to their member by hand. The binding is made before the family is
  // added, so that a walk over the families finds the clause with its member set.
  info->setMemberDeclaration(member);
  scopeOf(implementation)->addClauseFamily(mkList<eClause>({clause}));
  scopeOf(implementation)->registerFirstClauseForMemberImplementation(member, info);
}

// The term carries no scope and no arity, so its meaning depends on where it is later resolved.
const eTerm* _mk_NamedTerm(const cursor& at, eName name) {
  return mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                           mk_eSelector(eNamedTermInfo::_new(at), name));
}

// Only the member's name goes into the term, not a link to the member, so the name must resolve to
// it at the place of use.
const eTerm* _mk_NamedTerm_eMemberDeclaration(const cursor& at, const eMemberDeclaration* member) {
  return _mk_NamedTerm(at, member->name->name);
}

// The call has no arguments and names its target without a scope, so a nullary
// "_monitor_initializer" must be visible where the term is placed.
const eTerm* _mk_Call2MonitorInitialization(const cursor& at) {
  return mkTerm::termapplication(eApplicationInfo::_new(at),
                                 _mk_NamedTerm(at, mkName(u"_monitor_initializer")), {});
}

} // namespace cvx::compiler::monitorSemantics
