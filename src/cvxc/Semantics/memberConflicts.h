// The conflicts between the members of different scopes, checked once every scope's members,
// facts, resolutions and delegations are linked: predicates a scope receives from two supported
// interfaces that cannot be told apart (c315, unless an implementation renames one of them); a
// scope's own members against the predicates and properties of the interfaces it supports (c251,
// c278); a class declaration against its homonymous construction interface and an
// implementation against its class declaration (c240).
#pragma once

#include "cvxc/Semantics/homonymousPairs.h"
#include "cvxc/eTree/eCompilationUnit.h"

#include <cstdint>
#include <utility>

namespace cvx::compiler::conflictChecker {

// All member conflicts of the unit: the ambiguities in the scopes of the run, then (declarations
// run only) the interfaces and class declarations, then the implementations.
void checkMemberConflicts(eTree::eCompilationUnit* unit, bool implementationsRun);

// The name and arity a predicate is compared by; the arity noArity for a type with an ellipsis.
std::pair<eTree::eSymbol, std::uint32_t> getPredicateArityAndName(const eMemberDeclaration* member);
// A predicate or constructor that the program declared (not a generated property accessor).
bool isPredicateOrContructor_forCheck(const eMemberDeclaration* member);
// Both functions or neither.
bool isSamePredicateOrFunctionKind(const eMemberDeclaration* a, const eMemberDeclaration* b);
// Each pair of distinct interfaces that the scope reaches through two different direct supports
// (the later support first); a pair may come more than once.
void getSupportedInterfacePairs_nd(
    eScope* scope, eTree::eYield<eTree::eInterfaceDefinition*, eTree::eInterfaceDefinition*> yield);

void checkConflictsAmongSupportedPredicates_eScope(eScope* scope);
void checkLocalMembersAndSupportedPredicatesOrPropertiesConflicts(eScope* local, eScope* supported);
bool isConflict_LocalMemberAndSupportedPredicate(const eMemberDeclaration* local,
                                                 const eMemberDeclaration* supported);
void checkHomonymousClassAndInterfaceConflicts(eScope* declaration, eScope* interface);
void checkImplementAndClassMembersConflicts_ClassImplementation(eTree::eClassImplementation* implementation);

} // namespace cvx::compiler::conflictChecker
