// Properties: the arrow type of each accessor and the pairing of a write accessor with its read
// accessor; the implementation of properties by a fact variable of the same name, by delegation
// to an object held in a fact, or by an inherited class; the access clauses these need; and the
// properties left without any implementation (c264, c287, c292).
//
// The generated access clauses, all at one cursor:
//   p() = f :- succeed.          read accessor: returns the fact variable (or f:p for delegation)
//   p(#P) :- f := #P.            write accessor: assigns its argument
#pragma once

#include "cvxc/MemberSemantics/predicateInheritance.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::propertySemantics {

// Records the arrow type the property's type unfolds to; a write accessor is paired with the read
// accessor of the same name in its own scope.
void check_Property(eTree::ePropertyInfo& property, eTree::eSymbol name, eTree::eMemberKind kind);
// The fact variable implements the properties of its name and kind that its implementation sees
// (c287 for one that already has a clause); a property declared outside the implementation gets
// its access clause.
void check_IfFactVariableImplementsPropertyAll(eTree::eFactInfo& fact, eTree::eSymbol name,
                                               eTree::eMemberKind kind);
// A property of the class without clauses: implemented by a fact variable, else c292 for a
// resolution naming it, else c264.
void validatePropertyImplementation(const eTree::eMemberDeclaration* member,
                                    eTree::eClassImplementation* implementation);
// A property of a supported interface without clauses: implemented by a fact variable, by a
// delegation (its access clause is appended to `delegateClauses`), by a renaming resolution or
// an inherited class; else c264.
void validateInterfacePropertyImplementation(eTree::eClassImplementation* implementation,
                                             eTree::eScope* interface,
                                             const eTree::eMemberDeclaration* member,
                                             typeSubstitution* substitution,
                                             predicateInheritance::ambiguityRegistry& ambiguities,
                                             std::vector<const eTree::eClause*>& delegateClauses);

} // namespace cvx::compiler::propertySemantics
