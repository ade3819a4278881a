// The qualifier sections of scopes: predicates-from and properties-from copying into interfaces,
// the completion of an implementation's supports list with what it inherits and delegates, the
// consistency checks of supports, inherits, resolve and delegate sections, and the conflict of two
// support instances of one generic interface with different type arguments.
#pragma once

#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::scopeQualifiers {

// --- Predicates-from copying (step 03, declarations run) -----------------------------------------------
// Sections whose source the interface already supports are reported (c232) and dropped; every
// member a resolution names is copied into the interface (once per originating predicate) after
// all interfaces of the unit were searched; resolutions that found nothing give c277 afterwards.
void copyPredicatesFrom_eCompilationUnit(eTree::eCompilationUnit* unit);

// c277 for a resolution that `scope` (an interface, implementation or class) does not declare.
void reportNoPredicateForResolveError(eTree::eScope* scope, const eTree::ePredicateResolution* resolution);

// --- Supports completion (step 02) and the checks of one implementation (step 04) ---------------------
// Each class implementation's supports list gains the construction interfaces of the classes it
// inherits and the interfaces it delegates, each unless already supported (c200 for a delegation
// in a class that constructs no objects).
void addInheritsDelegationsToSupports_eCompilationUnit(eTree::eCompilationUnit* unit);
// c260, c234, c233, c284, c307, c277, c228 and c259 of one implementation, in that order.
void check_SupportAndInheritsAndResolves(eTree::eClassImplementation* implementation);

// --- Support conflicts (step 02) ------------------------------------------------------------------------
// c236 for two entries of a scope's support list (construction interface, inherits, supports) that
// reach one generic interface with different type arguments. Class declarations are passed over.
void check_supportConflict(eTree::eCompilationUnit* unit, bool implementationsRun);

} // namespace cvx::compiler::scopeQualifiers
