// The types of clause variables in their browse form and the ways to the type libraries of type
// variables: in generic code a type variable's actual type is known only at run time, so the
// record tells the debugger where a pointer to its type library lies (an argument, a frame slot,
// or an internal fact of the current object reached through THIS).
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/fileInfoTypes.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::browse::browseETree {

// None without a registered term (outside a clause always none) or when the term leads nowhere.
std::optional<browseInfoSerialize::varAccessWay>
_tryGetTypeLibraryAccessWay_byTV(const eTree::eTypeVariable* tv, variableInfo* variable);
// Never fails: inaccessible when nothing is registered for the type variable.
browseInfoSerialize::varAccessWay _getTypeLibAccess(variableInfo* variable, const eTree::eTypeVariable* tv);
// The type of a clause variable; none when it has no browse form (arrow types without a predicate
// domain, integral, float, compound, built-in and type-library types, or an argument of an
// application whose type library cannot be found).
std::optional<browseInfoSerialize::typeExpression> _tryGetVariable_brwTE(const eTree::eTypeExpression* type,
                                                                         variableInfo* variable);

} // namespace cvx::compiler::browse::browseETree
