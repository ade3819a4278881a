// Object construction: the members a class that constructs objects needs, added before members
// are linked and checked. Interfaces without supports support the predefined `object`; a class
// declaring no constructor gets the default constructor `new`; each implementation gets the
// object-creation function `@create_object` (resolved externally), the finaliser declaration
// when it writes `finalize` clauses, a `new :- succeed` clause when it writes none, and the
// equivalent constructors: every constructor also callable as a class function returning the
// new object; a generic implementation gets its type-library facts (typeLibraryFacts).
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::objectSemantics {

// The new interface definitions of the unit (declarations run).
void interfaceSupports(eTree::eCompilationUnit& unit);
// Default constructors of the new class declarations (declarations run only), then the members
// of every implementation whose class declaration constructs objects. Implementations without a
// class declaration are passed over.
void objectConstruction_eCompilationUnit(eTree::eCompilationUnit& unit, bool implementationsRun);
// Each implementation without its error flag that constructs objects records the type arguments
// of the generic classes it inherits (implementations run).
void addGenericSubobjectArgumentsInfoAll(eTree::eCompilationUnit& unit);
// The finaliser of the implementation, recorded with whether the implementation writes its clauses.
const eTree::eMemberDeclaration* _addFinalizePredicateDeclaration(eTree::eClassImplementation* implementation,
                                                                  bool hasOwnClauses);
// Equivalent constructors: declared for the declaration's constructors (declarations run); in an
// implementation, the clauses of the declaration's ones, then declarations and clauses of the
// implementation's own constructors.
void addEquitantConstructors_eClassDeclaration_DeclOnly(eTree::eClassDeclaration* declaration);
void addEquitantConstructors_eClassImplementation(eTree::eClassDeclaration* declaration,
                                                  eTree::eClassImplementation* implementation);
// A constructor `new` without arguments is the default constructor (flagged on first sight).
bool isDefaultConstructor(const eTree::eMemberDeclaration* member);

} // namespace cvx::compiler::objectSemantics
