// Monitors: which scopes and members are monitors and monitor entries, the declarations that
// would break a monitor (c380-c385), the entry mode (c383), the registration of an
// implementation's entries, and the entry guards written before clause families (c386-c388,
// c200, c181). Also the small builders the generated monitor support shares: internal nullary
// predicates with their one clause, unqualified names and the call of the monitor initialiser.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::monitorSemantics {

// --- Declaration checks (each reports one error and a see-also) -------------------------------------
void checkMonitorIfAny_eClassDeclaration(eTree::eClassDeclaration* declaration);
void checkMonitorInterfaceSupportIfAny(eTree::eScope* scope, const eTree::eScopeExpr* supported);
void checkPredicatesOrProperiesFrom(eTree::eScope* scope, const eTree::eScopeExpr* from);
void checkInheritFromMonitorIfAny(const eTree::eScopeExpr* inherited);

// --- Entries --------------------------------------------------------------------------------------------
// The monitor kind of a class declaration, an interface or an implementation; none otherwise.
std::optional<eTree::eMemberKind> _tryGetMonitorKind(eTree::eScope* scope);
// The predicate information of a public predicate or property (not a constructor, not local).
eTree::ePredicateInfo* _tryGetPublicPredicateOrPropertyInfo(const eTree::eMemberDeclaration* member);
struct monitorEntryInfo {
  eTree::eMemberKind kind;
  eTree::ePredicateInfo* predicate;
};
std::optional<monitorEntryInfo> tryGetMonitorEntry_info(const eTree::eMemberDeclaration* member,
                                                        eTree::eClassImplementation* implementation);
bool isMonitorEntry(const eTree::eMemberDeclaration* member, eTree::eClassImplementation* implementation);
// c383 for a multi or nondeterm entry predicate, once (the information is marked erroneous).
void initialMonitorEntryCheck(const eTree::eMemberDeclaration* member);
void checkEntryMode(eTree::ePredicateInfo* predicate, const eTree::eMemberDeclaration* member);
// c384: an entry implemented by an inherited class.
void checkInheritedMember(const eTree::eMemberDeclaration* member, const eTree::eScopeExpr* inherited,
                          eTree::eClassImplementation* implementation);
void registerMonitorEntryIfAny(const eTree::eMemberDeclaration* member,
                               eTree::eClassImplementation* implementation);
// The guards of the implementation's linked clause families.
void validateGuardsForClauses(eTree::eClassImplementation* implementation);

// --- Builders of generated members -------------------------------------------------------------------------
const eTree::eMemberDeclaration*
_add_InternalNullaryPredicateDecl(const eTree::cursor& at, eTree::eName name,
                                  eTree::eClassImplementation* implementation, eTree::eMemberKind kind,
                                  eTree::eCallingConvention convention, basicTypes::predicateMode mode);
void add_InternalNullaryPredicateClause(const eTree::cursor& at, const eTree::eMemberDeclaration* member,
                                        const eTree::eTerm* body,
                                        eTree::eClassImplementation* implementation);
// The unqualified name of the member, resolved later by the scope linker.
const eTree::eTerm* _mk_NamedTerm_eMemberDeclaration(const eTree::cursor& at,
                                                     const eTree::eMemberDeclaration* member);
const eTree::eTerm* _mk_NamedTerm(const eTree::cursor& at, eTree::eName name);
// The call of "_monitor_initializer" without arguments.
const eTree::eTerm* _mk_Call2MonitorInitialization(const eTree::cursor& at);

} // namespace cvx::compiler::monitorSemantics
