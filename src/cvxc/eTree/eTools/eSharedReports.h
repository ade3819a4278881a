// Diagnostics that several passes share: the warning for a superfluous explicit conversion
// (c656, once per conversion), the error for a property used against its declared direction
// (c283) and the "not implemented" report for scope expressions with type arguments (c998).
#pragma once

#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTree.h"

#include <string_view>

namespace cvx::compiler::eTree::eTools {

// Marks an explicit conversion superfluous once and warns when isSuperfluousWarningNeeded; a
// conversion made by substituting a constant adds a "See also" of the constant's value.
void reportSuperfluousConversion(eConversionInfo& conversion, const eTypeExpression* target,
                                 const eTypeExpression* source /* nullptr: none */);
bool isSuperfluousWarningNeeded(const eTypeExpression* target, const eTypeExpression* source);
// No warning between integer (or integer64) and integerNative, nor between the unsigned pair.
bool isSuperfluousWarningNeeded_basicTypes(eTypeTools::typeKind target, eTypeTools::typeKind source);
void reportUndeclaredPropertyByFlow(const cursor& position, const eScopeExprOpt* scope,
                                    const ePropertyInfo& property);

} // namespace cvx::compiler::eTree::eTools
