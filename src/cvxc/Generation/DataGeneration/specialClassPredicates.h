// specialClassPredicates: the layout that the predicates generated whole for a class with objects
// (descriptor-info function, `_initObject`, `create_object`, `_InternalFinalizer`) are written
// from, taken from the class implementation and its object-class data, and their generation.
#pragma once

#include "cvxc/Generation/CodesGeneration/specialPredicatesGenerator.h"
#include "cvxc/eTree/eTreeForward.h"

#include <optional>

namespace cvx::compiler::Generation::specialClassPredicates {

// The layout of a class with objects and object-class data; an internal error without them or
// without the class's create_object predicate. None (c998 recorded) when an inherited generic
// class takes a type library this compiler cannot make yet.
std::optional<objectClassLayout> _tryMk_ObjectClassLayout(eTree::eClassImplementationScope& implementation);
// The four predicates into the common code section; nothing for a class without objects. False
// when the layout cannot be made (c998 recorded).
bool generate_SpecialClassPredicatesIfAny(eTree::eClassImplementationScope& implementation);

} // namespace cvx::compiler::Generation::specialClassPredicates
