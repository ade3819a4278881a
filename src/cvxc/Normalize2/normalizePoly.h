// The declarations after phase 11: every member gets its normalised type (THIS and type-library
// arguments in front, a converted function's result as a last output argument), and every functor
// argument the descriptor of how its type library is found from the term's.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <functional>

namespace cvx::compiler::normalizePoly {

using namespace eTree;

// The declarations step of phase 11 over the scopes of the run (all class implementations when
// implementationsRun, the new scopes otherwise), then the argument library descriptors.
void normalizePolyDeclarations(eCompilationUnit& unit, bool implementationsRun);
// Sets the member's normalised type (and, for a predicate, whether it became a predicate).
void normalizeMemberDeclaration(const eMemberDeclaration* member);

// Whether the type is a function that is compiled as a predicate with a last output argument.
bool needsFunctionToPredicate(const eTypeExpression* type);
// The predicate form of such a function type; null when the type is not one.
const eTypeExpression* _tryFunctionToPredicate(const eTypeExpression* type);
// The type with every such function type inside it converted.
const eTypeExpression* _functionToPredicate(const eTypeExpression* type);

// How the type library of an argument of the given type is found from the term's type library.
// The functor is null when the caller has none (then a type application always constructs and an
// arrow type is an internal error); index gives the type-library index of a type variable.
using typeLibraryIndex = std::function<std::uint32_t(const eTypeVariable*)>;
const eArgumentLibraryDescriptor* _mk_argumentLibraryDescriptor(eScope* scope, const eFunctorInfo* functor,
                                                                const eTypeExpression* type,
                                                                const typeLibraryIndex& index);
// The descriptors of every functor of the scope, one per argument.
void set_argLibDescriptorForArguments_scope(eScope* scope);
// The descriptor step of the declarations: the functors of the scopes of the run.
void set_argLibDescriptorForArguments_ClassesAndImplementations(eCompilationUnit& unit,
                                                                bool implementationsRun);

} // namespace cvx::compiler::normalizePoly
