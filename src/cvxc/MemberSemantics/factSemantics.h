// Fact initialisation: each class implementation gets "_class_facts_initializer" and
// "_object_facts_initializer", generated predicates whose one clause asserts the initial values
// of the fact variables, then the clauses written for facts (which leave the implementation),
// in that order. More than 128 operations are spread over assistant predicates "<name>$_<n>" of
// at most 128 operations each. Fact variables that can hold `erroneous` are marked first.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::factSemantics {

// The operations of one initialiser clause or assistant predicate.
inline constexpr std::size_t operationsPerChunk = 128;

// Every class implementation of the unit with a class declaration.
void init_Facts(eTree::eCompilationUnit& unit);
void init_Facts_eClassImplementation(eTree::eClassImplementation* implementation);
// The assertion of a fact variable's initial value; an internal error for anything else.
const eTree::eTerm* _mkFactVariableInitializationTerm(const eTree::eMemberDeclaration* member);

} // namespace cvx::compiler::factSemantics
