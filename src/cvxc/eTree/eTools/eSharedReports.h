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
// "Not implemented: Scope expressions with arguments" at the first argument, for a non-empty list.
void ensureNoArgList(std::u16string_view className, std::u16string_view operationName,
                     eList<eTypeExpression> arguments);
// The same at the scope's position, for a scope with type parameters.
void ensureNoArgList_eScope(std::u16string_view className, std::u16string_view operationName, eScope* scope);

} // namespace cvx::compiler::eTree::eTools
