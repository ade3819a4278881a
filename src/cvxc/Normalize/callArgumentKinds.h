// Which call arguments generate code of their own, so that the call-substitution pass evaluates
// them beforehand into a new variable: calls of predicates and functions, reads of fact variables
// and properties, box, unbox, findall, to-boolean and anonymous-predicate terms, conversions of
// anything but constant data and type libraries not known statically. Functor terms do not.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::callArgumentKinds {

using namespace eTree;

// A name whose selected member is a predicate (a callee or an argument that names one).
bool namesPredicate(const eTerm* term);
// An application whose callee is not a name of a functor.
bool isPredicateCall(const eTerm* term);
// A name or selector application that names a fact variable or a property.
bool isFactVariableOrProperty_eTerm(const eTerm* term);
bool generatesPredicateCallOrFactVariableOrProperty(const eTerm* term);

} // namespace cvx::compiler::callArgumentKinds
