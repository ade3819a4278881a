// Look-up of members by criteria: the predicates, constructors, facts and properties that a name
// of a wanted shape can stand for in a class implementation or an interface (and the interfaces
// it supports), and the closure of the interfaces a scope supports. Nothing here reports a
// diagnostic: a search without a match gives an empty list and the caller words the error.
#pragma once

#include "cvxc/Semantics/memberSemantics.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <vector>

namespace cvx::compiler::predicateLookUp {

enum class ifCareOfTypeExpr : std::uint8_t { careoftypeexpr = 1, notcareoftypeexpr };
enum class ifTryFacts : std::uint8_t { tryfacts = 1, nottryfacts };
enum class ifTryProperties : std::uint8_t { tryproperties = 1, nottryproperties };

// What a member must be to qualify. Arity, ellipsis and kind count only with `careoftypeexpr`.
struct predicateLookUpCriteria {
  eTree::eSymbol name = nullptr;
  std::uint32_t arity = eTree::noArity; // noArity: any number of arguments
  eTree::eEllipsis ellipsis = eTree::eEllipsis::noellipsis;
  basicTypes::predicateOrFunction kind = basicTypes::predicateOrFunction::predicatekind;
  ifCareOfTypeExpr careOfType = ifCareOfTypeExpr::careoftypeexpr;
  ifTryFacts tryFacts = ifTryFacts::nottryfacts;
  ifTryProperties tryProperties = ifTryProperties::nottryproperties;
};

using predicatesResolutionContext = memberSemantics::predicatesResolutionContext;
using memberList = memberSemantics::memberList;

// Clauses may be written for constructors, facts, properties and predicates whose type is not an
// arrow type of the `cc_nocall` convention.
bool memberCanHaveClauses(const eTree::eMemberDeclaration* member);
bool predicateTypeCanHaveClauses(const eTree::eTypeExpression* type);

// The shape tests of a type: only an arrow type can pass when the criteria care of types.
bool isTypeExpressionForCriteria(const eTree::eTypeExpression* type, const predicateLookUpCriteria& criteria);
// Name, member kind (facts and properties as the criteria allow) and shape.
bool isPredicateOrFactOrPropertyForCriteria(const eTree::eMemberDeclaration* member,
                                            const predicateLookUpCriteria& criteria);

ifTryProperties _predicatesResolutionContext_t_2_ifTryProperties(predicatesResolutionContext context);
predicateLookUpCriteria _getPredicateResolutionLookUpCriteria(const eTree::ePredicateResolution* resolution,
                                                              predicatesResolutionContext context);

// The matching members of one scope, in the order of its names table.
void _findPredicateOrFactOrPropertyForCriteria(eTree::eScope* scope, const predicateLookUpCriteria& criteria,
                                               eTree::eYield<const eTree::eMemberDeclaration*> yield);
// The implementation and the scopes it supports, each member once (first occurrence kept), with
// the substitution under which the implementation sees it.
eTree::declSubstList
_getPredicatesAndFactsAndPropertiesForCriteria_implDS(const predicateLookUpCriteria& criteria,
                                                      eTree::eClassImplementation* implementation);
memberList _getPredicatesAndFactsAndPropertiesForCriteria_impl(const predicateLookUpCriteria& criteria,
                                                               eTree::eClassImplementation* implementation);
// The interface, then the interfaces it supports breadth first; no repeats removed.
memberList _getPredicatesAndFactsForCriteria_interf(const predicateLookUpCriteria& criteria,
                                                    eTree::eInterfaceDefinition* interface);

// The implementation's clause families as they stand now (walks that append families take this
// snapshot first).
std::vector<eTree::eClauseFamily> clauseFamiliesOf(eTree::eClassImplementation* implementation);
// Called at the start of a walk's step for `families[k]`: asks for what a walk reads of the first
// clauses of the families some places ahead. Each family lies in memory written long before, found
// only through the family before it, so that a walk that waits for each read in turn waits for
// memory at every step. The list of a family comes eight families ahead, its first clause's node
// four, and the clause's information object, name and result two (each read from lines asked for
// before).
void readFirstClausesAhead(const std::vector<eTree::eClauseFamily>& families, std::size_t k);
// Called beside `readFirstClausesAhead` by a walk that looks up each family's clause name in the
// implementation (`_getPredicatesAndFactsAndPropertiesForClause`): asks for the slots where that
// look-up of `families[k + 1]` starts in the name tables of the implementation and of its class
// declaration. In a large scope each is a slot of a table of megabytes, read nowhere else; the
// clause's name was asked for a step before.
void readClauseLookUpAhead(const std::vector<eTree::eClauseFamily>& families, std::size_t k,
                           eTree::eClassImplementation* implementation);
// The criteria a clause sets: its name, arity and ellipsis from its head, a function when it has a
// result; facts and properties count. The only look-up that lets facts qualify.
predicateLookUpCriteria _getClauseLookUpCriteria(const eTree::eClause* clause);
// The members the clause can implement in the implementation and the scopes it supports.
eTree::declSubstList
_getPredicatesAndFactsAndPropertiesForClause(const eTree::eClause* clause,
                                             eTree::eClassImplementation* implementation);

memberList
_getPredicatesOrPropertiesForPredicateResolution_Implementation(eTree::eClassImplementation* implementation,
                                                                const eTree::ePredicateResolution* resolution,
                                                                predicatesResolutionContext context);
memberList
_getPredicatesOrPropertiesForPredicateResolution_Interface(eTree::eInterfaceDefinition* interface,
                                                           const eTree::ePredicateResolution* resolution,
                                                           predicatesResolutionContext context);

// --- Supported-interface closure ----------------------------------------------------------------------
// The start list unchanged, then level by level the interfaces each scope supports directly, every
// scope not collected before, first occurrence kept: ends on any graph, cycles included.
std::vector<eTree::eScope*> supportedInterfaceClosure(std::vector<eTree::eScope*> start);
// From the scope's direct supports; the scope itself only when a cycle leads back to it.
void _getSupportedScopeAll_nd(eTree::eScope* scope, eTree::eYield<eTree::eScope*> yield);
// From the construction interface (itself first); nothing for a class without one.
void _getSupportedScopeAll_Class_nd(eTree::eClassDeclaration* declaration,
                                    eTree::eYield<eTree::eScope*> yield);
// From the construction interface and the implementation's own supports; without a declaration
// or a construction interface the same as `_getSupportedScopeAll_nd` of the implementation.
void _getSupportedScopeAll_Impl_nd(eTree::eClassImplementation* implementation,
                                   eTree::eYield<eTree::eScope*> yield);
std::vector<eTree::eScope*> supportedScopeListOfImplementation(eTree::eClassImplementation* implementation);

} // namespace cvx::compiler::predicateLookUp
