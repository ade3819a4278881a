// The type libraries of a generic class's objects: one internal object fact variable per type
// parameter, named "@" followed by the parameter ("@A", "@B"), with its functor in the fact
// database "<C>$typeLibDB", and the initialiser
//   _object_typelib_initializer(A, B) :- @A := A, @B := B.
// which the object's construction calls with the type libraries of its type arguments.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"

namespace cvx::compiler::typeLibraryFacts {

// The fact database, the fact variables and their functors of the implementation's type
// parameters (those written as parameters of the scope), recorded on the implementation.
void addTypeLibraryFacts_eClassImplementation(eTree::eClassImplementation* implementation);
// The initialiser over the recorded type-library facts, recorded on the implementation.
void addObjectTypelibInitalizerPredicate(eTree::eClassImplementation* implementation);

} // namespace cvx::compiler::typeLibraryFacts
