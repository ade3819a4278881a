// Property semantics: pairing, implementation by fact variables, delegation and inheritance, and
// the report of properties without implementation.
#include "cvxc/MemberSemantics/propertySemantics.h"

#include "cvxc/MemberSemantics/delegation.h"
#include "cvxc/MemberSemantics/generatedNames.h"
#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/MemberSemantics/predicateResolutions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eDescriptorKinds.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <string>
#include <unordered_set>

namespace cvx::compiler::propertySemantics {

using namespace eTree;

namespace {

// Connects properties to whatever implements them and builds access clauses where the source has
// none. check_Property pairs a write accessor with its read accessor, a fact variable claims the
// properties of its name, and the two validate functions handle members left without clauses,
// ending in an error when nothing fits. The fact path and the delegation path both go through
// _mk_AccessClause, so their clauses differ only in the access term and the clause flags. Results
// are recorded on the implementation scope; delegation clauses go back to the caller in a vector
// instead.
eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// The cast is unchecked, so the member must already be known to be a property. Callers test
// is<eMemberDeclaration::property> first or stop in propertyExpected.
ePropertyInfo* propertyInfoOf(const eMemberDeclaration* member) {
  return static_cast<ePropertyInfo*>(member->info);
}

// Does not return, which lets the validate functions use propertyInfoOf directly after the call
// without a branch of their own.
[[noreturn]] void propertyExpected(const eMemberDeclaration* member) {
  messageMgr::internalError(eTools::_getCursor_eMemberDeclaration(member),
                            u"propertyExpected: Property declaration is expected '" +
                                eTools::_member2Message(member) + u"'");
}

// --- Look-ups
// -------------------------------------------------------------------------------------------------

// The properties of the name the implementation and its supported scopes declare, in order; of
// the declarations that are copies of one original ("properties from"), the last stays.
std::vector<declSubstEntry> _getPropertyList_ByName(eSymbol name, eClassImplementation* implementation) {
  // The look-up is silent, so a name that matches nothing gives an empty list and no message. It
  // filters on the form of use and not on the sort of declaration, hence the property test in the
  // loop below.
  const eScope::lookUpIdent ident{name, 0,
                                  eScope::lookUpKind::nodomain(eScope::returnKind::returnsvalue,
                                                               eScope::parenthesesKind::noparentheses,
                                                               eScope::isObjectKind::nomatterisobject),
                                  eScope::reportError::silent()};
  std::vector<declSubstEntry> properties;
  for (const declSubstEntry& entry :
       implementation->_scopeSupport()->_lookUpDS_inscope_and_supports(typeSubstitution::null(), ident))
    if (is<eMemberDeclaration::property>(entry.declaration)) properties.push_back(entry);
  // Holds the originals already met while walking from the end, which is how the last copy wins.
  // With entries p1 (original X), p2 (original Y), p3 (original X), the backward walk keeps p3 and
  // p2 and drops p1, so `unique` is p3, p2.
  std::unordered_set<const eMemberInfo*> later;
  std::vector<declSubstEntry> unique;
  for (auto entry = properties.rbegin(); entry != properties.rend(); ++entry)
    if (later.insert(eTools::_getPFOriginalInfo(entry->declaration)).second) unique.push_back(*entry);
  // The second reversal restores declaration order: p3, p2 becomes p2, p3.
  return {unique.rbegin(), unique.rend()};
}

// Finds the read accessor that belongs to a write accessor. Only the property's own scope is
// searched, so an accessor of the same name in a supported interface is not a partner. The member
// kind narrows the look-up, which keeps a class property from pairing with an object property.
ePropertyInfo* _tryGetPropertyDecl_RO(ePropertyInfo& property, eSymbol name, eMemberKind kind) {
  eScope* scope = property.getOwnScope();
  if (!scope) return nullptr;
  const eScope::lookUpIdent ident{name, 0,
                                  eScope::lookUpKind::nodomain(eScope::returnKind::returnsvalue,
                                                               eScope::parenthesesKind::nomatterparentheskind,
                                                               kind == eMemberKind::classmember
                                                                   ? eScope::isObjectKind::classkind
                                                                   : eScope::isObjectKind::objectkind),
                                  eScope::reportError::silent()};
  // The kind test must come before propertyInfoOf, because the look-up can also return members
  // that are not properties and the cast does not check. The first read-only match is taken.
  for (const eMemberDeclaration* member : scope->_lookUp_inScopeOnly(ident))
    if (is<eMemberDeclaration::property>(member) && propertyInfoOf(member)->isReadOnly())
      return propertyInfoOf(member);
  return nullptr;
}

// --- Generated access clauses
// ---------------------------------------------------------------------------------

const eTerm* _mk_ArgumentForProperty(const cursor& at) {
  // Builds a new node on each call. The write clause uses one in its head and one in its body, and
  // they denote the same variable because both take the generated name.
  return mkTerm::location(
      eTermInfo::_new(at),
      mkLocation::variablename(eVariableInfo::_new(at), generatedNames::propertyValueVariable()));
}

// The read clause returns `access`; the write clause assigns its argument to it (the access's
// selector information is marked as an assignment).
const eClause* _mk_AccessClause(const cursor& at, eClauseInfo* info, eName name, bool readOnly,
                                const eTerm* access) {
  const eClauseName* clauseName = mk_eClauseName(eBaseInfo::_new(at), name);
  // The read form has no head arguments: the value is the clause's return term and the body merely
  // succeeds.
  if (readOnly)
    return mk_eClause(info, clauseName, {}, access, mkTerm::succeedterm(eSucceedTermInfo::_new(at)));
  // An assignment is represented as the access applied to the new value, wrapped in an assertionz
  // fact operation. For an access f this is f(#P), which stands for f := #P.
  const eTerm* assigned = mkTerm::termapplication(eApplicationInfo::_new(at), access,
                                                  mkList<eTerm>({_mk_ArgumentForProperty(at)}));
  const eTerm* body =
      mkTerm::factoperation(eTermInfo::_new(at), assigned, mkFactLocation::nolocation(),
                            mkTerm::succeedterm(eSucceedTermInfo::_new(at)), eFactOperationKind::assertionz);
  // The `info` object passed in becomes the clause's own, so flags the callers set on it hold for
  // the finished clause and they can reach it again as clause->info.
  return mk_eClause(info, clauseName, mkList<eTerm>({_mk_ArgumentForProperty(at)}), mkTerm::noterm(), body);
}

const eClause* _mk_PropertyClause_ImplementedByFact(eFactInfo& fact, ePropertyInfo* property,
                                                    typeSubstitution* substitution, const eMemberName* name) {
  const cursor at = fact._getCursor();
  eClauseInfo* info = eClauseInfo::_new(at);
  // Marks the clause as standing for a fact, which sets it apart from the delegation clauses,
  // where isDelegate is set instead.
  info->isPropertyImplementation_AsFact(true);
  info->setTypeSubstitution(substitution);
  eNamedTermInfo* selector = eNamedTermInfo::_new(at);
  if (!property->isReadOnly()) selector->isFactVariableOrPropertyAssign(true);
  // Head and body carry the same name, since the fact variable is called like the property. The
  // selector holds only the name here and no declaration list, unlike the selector cloned for a
  // delegation.
  const eTerm* named =
      mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(), mk_eSelector(selector, name->name));
  return _mk_AccessClause(at, info, name->name, property->isReadOnly(), named);
}

// The fact term of a delegation, unqualified, naming the same declarations.
const eTerm* _mk_FactTermCloneForDelegatedProperty(const cursor& at, const eSelector* selector) {
  eNamedTermInfo* info = eNamedTermInfo::_new(at);
  // Copies the list of declarations the original selector was given, so the unqualified clone
  // keeps the meaning of the delegation's fact term even though its scope qualifier is dropped.
  if (selector->info) info->declSubstList(selector->info->declSubstList());
  return mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                           mk_eSelector(info, selector->name));
}

const eClause* _createDelegatedPropertyClause(const cursor& at, const eTerm* fact,
                                              const eMemberDeclaration* member,
                                              typeSubstitution* substitution) {
  // Only a term with a selector can be cloned as the fact part of f:p. A term without one, or a
  // member that is not a property, is an internal error, so the code after the test may rely on
  // both.
  const eSelector* selector = eTools::_tryGetSelector_eTerm(fact);
  if (!selector || !is<eMemberDeclaration::property>(member))
    messageMgr::internalError(at, u"createDelegatedPropertyClause: Illegal fact term or not property "
                                  u"declaration '" +
                                      eTools::_term2Message(fact) + u"' : '" +
                                      eTools::_member2Message(member) + u"'");
  ePropertyInfo* property = propertyInfoOf(member);
  eClauseInfo* info = eClauseInfo::_new(at);
  info->setMemberDeclaration(member);
  info->isDelegate(true);
  info->setTypeSubstitution(substitution);
  eNamedTermInfo* propertySelector = eNamedTermInfo::_new(at);
  // The assignment mark goes on the property's selector, not on that of the fact: in f:p := #P the
  // fact is only read to reach the object, and p is what gets assigned.
  if (!property->isReadOnly()) propertySelector->isFactVariableOrPropertyAssign(true);
  const eTerm* access = mkTerm::objectselectorapplication(eTermInfo::_new(at),
                                                          _mk_FactTermCloneForDelegatedProperty(at, selector),
                                                          mk_eSelector(propertySelector, member->name->name));
  return _mk_AccessClause(at, info, member->name->name, property->isReadOnly(), access);
}

// --- Implementation by a fact variable
// ------------------------------------------------------------------------

void reportImplementedBothByClauseAndFact(const eMemberDeclaration* member, eClauseInfo* clause,
                                          const eFactInfo& fact) {
  // The error is placed at the property declaration, and the two competing implementations, clause
  // and fact variable, follow as related positions.
  messageMgr::errorAndContinue(
      propertyInfoOf(member)->_getCursor(),
      message::propertyimplementationbothbyclauseandfact(eTools::_memberWithFlow2Message(member)));
  messageMgr::seeAlso(clause->_getCursor());
  messageMgr::seeAlso(fact._getCursor());
}

// Handles one candidate from the name look-up. Members of the other kind are passed over silently,
// so a class fact does not claim an object property of the same name.
void check_IfFactVariableImplementsProperty(eFactInfo& fact, eMemberKind kind, const declSubstEntry& entry,
                                            eClassImplementation* implementation) {
  const eMemberDeclaration* member = entry.declaration;
  if (!is<eMemberDeclaration::property>(member) ||
      as<eMemberDeclaration::property>(member).memberKind != kind)
    return;
  ePropertyInfo* property = propertyInfoOf(member);
  // An existing first clause ends the attempt before the fact is linked to the property. Clauses
  // generated below are registered as first clauses too, so this test also sees a property that an
  // earlier fact variable has claimed.
  if (eClauseInfo* clause = scopeOf(implementation)->_tryGetImplementedMemberFirstClause(member)) {
    reportImplementedBothByClauseAndFact(member, clause, fact);
    return;
  }
  eClauseInfo* generated = nullptr;
  eScope* owner = property->getOwnScope();
  // A property declared in the implementation itself, or one without an owning scope, gets no
  // clause; `generated` stays null and only the link at the end is made.
  if (owner && !owner->isImplement()) {
    const eClause* clause =
        _mk_PropertyClause_ImplementedByFact(fact, property, entry.substitution, member->name);
    generated = clause->info;
    generated->setMemberDeclaration(member);
    // Registering the clause makes it visible to the first-clause test above, while
    // addClauseFamily adds it to the implementation's clauses. Both are needed for it to count
    // like a written clause.
    scopeOf(implementation)->registerFirstClauseForMemberImplementation(member, generated);
    scopeOf(implementation)->addClauseFamily(mkList<eClause>({clause}));
    // Only object members declared in an interface are entered as supported predicates. A property
    // from the class declaration gets its clause but no such entry.
    if (kind == eMemberKind::objectmember && owner->isInterface()) {
      scopeOf(implementation)->addSupportedPredicate_Implemented(member);
      monitorSemantics::registerMonitorEntryIfAny(member, implementation);
    }
  }
  // Reached with or without a generated clause, so the fact knows the property it implements in
  // either case.
  fact.setPropertyImplementation_withClauseOpt(property, entry.substitution, generated);
}

void reportNoImplementationForPropertyError(ePropertyInfo* property, eClassImplementation* implementation) {
  // Retired properties may stay unimplemented, so they produce no report.
  if (property->isRetired()) return;
  property->errorAndContinue(
      property->_getCursor(),
      message::noimplementationforproperty(eTools::_property2Message(property), implementation->_message()));
  // For a property that is not local, the declaration alone does not show which class lacks the
  // implementation, so the implementation's position is added.
  if (!property->isLocal()) messageMgr::seeAlso(implementation->_getCursor());
}

// --- Implementation by delegation and inheritance
// -------------------------------------------------------------

void handleInterfacePropertyDelegation(const eMemberDeclaration* member, typeSubstitution* substitution,
                                       const delegation::delegateFact& delegate,
                                       eClassImplementation* implementation,
                                       std::vector<const eClause*>& delegateClauses) {
  // The caller treats the delegation as handled whatever happens here, so a retired property ends
  // without a clause and without a missing-implementation error.
  if (member->info->isRetired()) return;
  const eClause* clause =
      _createDelegatedPropertyClause(delegate.position, delegate.fact, member, substitution);
  // A clause whose info carries an error is dropped before anything is recorded, so the member is
  // not listed as implemented on the strength of it.
  if (clause->info->errorFlag()) return;
  delegateClauses.push_back(clause);
  scopeOf(implementation)->addSupportedPredicate_Implemented(member);
  monitorSemantics::registerMonitorEntryIfAny(member, implementation);
}

bool tryHandleInterfacePropertyInheritance(eClassImplementation* implementation, eScope* interface,
                                           const eMemberDeclaration* member,
                                           predicateInheritance::ambiguityRegistry& ambiguities) {
  // A resolution naming the member is tried first. If it is not a renaming that succeeds, control
  // falls through to ordinary inheritance.
  const eResolution* resolution =
      predicateResolutions::_tryGetResolutionForPredicateOrProperty(member, implementation);
  if (resolution && predicateResolutions::tryInheritByRenameResolution(resolution, member, implementation))
    return true;
  const eScopeExpr* inherited = predicateInheritance::_tryGetInheritForInterfacePredicateOrProperty(
      implementation, interface, member, ambiguities);
  eClassDeclaration* from = inherited ? eTools::_tryScopeExpr2Class(inherited) : nullptr;
  // False covers both no inherited class and a scope expression that does not lead to a class; the
  // caller then reports the property as unimplemented.
  if (!from) return false;
  monitorSemantics::checkInheritedMember(member, inherited, implementation);
  scopeOf(implementation)->addSupportedPredicate_Inherited(member, from);
  return true;
}

} // namespace

void check_Property(ePropertyInfo& property, eSymbol name, eMemberKind kind) {
  const eTypeExpression* arrow =
      eTypeTools::_tryGetArrowTypeFromType(eTools::_unfoldSynonymType(property._getType()));
  // Recorded before the read-only exit, so read and write accessors both get their arrow type.
  if (arrow) property.setNativeArrowType(arrow);
  // Pairing starts from the write accessor alone. As the look-up accepts only read-only
  // properties, it cannot return the property itself.
  if (property.isReadOnly()) return;
  ePropertyInfo* partner = _tryGetPropertyDecl_RO(property, name, kind);
  if (!partner) return;
  // The link to the read accessor needs a known arrow type, but the flags below are set even when
  // the type does not unfold to one.
  if (arrow) property.roPropertyOpt(partner);
  property.browse_isOverloadedOrInternalName(true);
  property.inversedFlowPropertyExists(true);
  // The read accessor left this function early when it was checked itself, so its half of the
  // pairing is set from here.
  partner->inversedFlowPropertyExists(true);
}

void check_IfFactVariableImplementsPropertyAll(eFactInfo& fact, eSymbol name, eMemberKind kind) {
  eScope* owner = fact.getOwnScope();
  if (!owner) return;
  eClassImplementation* implementation = owner->_mustGetClassImplementation();
  // A read and a write accessor of one name are separate declarations, so one fact variable can
  // implement both, each with its own clause.
  for (const declSubstEntry& entry : _getPropertyList_ByName(name, implementation))
    check_IfFactVariableImplementsProperty(fact, kind, entry, implementation);
}

void validatePropertyImplementation(const eMemberDeclaration* member, eClassImplementation* implementation) {
  if (!is<eMemberDeclaration::property>(member)) propertyExpected(member);
  ePropertyInfo* property = propertyInfoOf(member);
  // Tested before the resolutions, so a property that a fact variable implements is accepted even
  // if a resolution also names it.
  if (scopeOf(implementation)->isPropertyImplementedByFact(property, member->name->name.symbol)) return;
  if (const eResolution* resolution =
          predicateResolutions::_tryGetResolutionForPredicateOrProperty(member, implementation)) {
    // The position is that of the resolution, because that is the text in error; the property
    // follows as a related position. Returning here avoids a second report for the same property.
    property->errorAndContinue(eTools::_getCursor_eResolution(resolution),
                               message::illegalpropertyresolution(eTools::_member2Message(member)));
    messageMgr::seeAlso(property->_getCursor());
    return;
  }
  reportNoImplementationForPropertyError(property, implementation);
}

void validateInterfacePropertyImplementation(eClassImplementation* implementation, eScope* interface,
                                             const eMemberDeclaration* member, typeSubstitution* substitution,
                                             predicateInheritance::ambiguityRegistry& ambiguities,
                                             std::vector<const eClause*>& delegateClauses) {
  if (!is<eMemberDeclaration::property>(member)) propertyExpected(member);
  ePropertyInfo* property = propertyInfoOf(member);
  // The order of the attempts is the precedence: a fact variable, then delegation, then a renaming
  // resolution or inheritance. Each success returns, so the member gets one implementation and the
  // error at the end is reached only when all have failed.
  if (scopeOf(implementation)->isPropertyImplementedByFact(property, member->name->name.symbol)) return;
  if (const auto delegate = delegation::tryGetDelegateFact(implementation, interface, member)) {
    // The type substitution is needed only on this path, where a clause is generated and must
    // carry it.
    handleInterfacePropertyDelegation(member, substitution, *delegate, implementation, delegateClauses);
    return;
  }
  if (tryHandleInterfacePropertyInheritance(implementation, interface, member, ambiguities)) return;
  reportNoImplementationForPropertyError(property, implementation);
}

} // namespace cvx::compiler::propertySemantics
