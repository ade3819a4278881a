// The fields of arrow types (argument list, arguments, return type, flow pattern, calling
// convention, ellipsis) in a try form that fails for any other type and a form that stops with
// "Unexpected type"; and the binding states that an arrow type's flows give its arguments.
#pragma once

#include "cvxc/eTree/eTools/eTools.h"

#include <optional>
#include <string_view>

namespace cvx::compiler::eTree::eTools {

// Reports "<name>: Unexpected type: <type>" at the type's position; does not return.
[[noreturn]] void unexpectedType(const eTypeExpression* type, std::u16string_view name);

eTypeExpressionList* _tryGetArgumentList_arrowType(const eTypeExpression* type);
std::optional<eList<eTypeExpression>> _tryGetArguments_arrowType(const eTypeExpression* type);
eList<eTypeExpression> _getArguments_arrowType(const eTypeExpression* type);
// The return type; nullptr also for an arrow type without one (notypeexpression).
const eTypeExpression* _isReturnType_arrowType(const eTypeExpression* type);
// The return field itself, notypeexpression included.
const eTypeExpression* _getReturnType_arrowType(const eTypeExpression* type);
const eFlowPattern* _tryGetFlowPattern_arrowType(const eTypeExpression* type);
const eFlowPattern* _getFlowPattern_arrowType(const eTypeExpression* type);
// An arrow type without a calling convention is an internal error in both forms.
std::optional<eCallingConvention> _tryGetCallingConvention_arrowType(const eTypeExpression* type);
eCallingConvention _getCallingConvention_arrowType(const eTypeExpression* type);
const eEllipsisType* _tryGetEllipsisType_arrowType(const eTypeExpression* type);
const eEllipsisType* _getEllipsisType_arrowType(const eTypeExpression* type);

// The binding states of an arrow type's flows, in order (an ellipsis adds none).
eList<eBindingState> _calcBindingState(const eTypeExpression* type);
// The binding states of the flows followed by the tail.
eList<eBindingState> _calcBindingState_flowList(eList<eFlow> flows, eList<eBindingState> tail);
// input → bound, output → free, compound → compound; the compound's functor gets its member's
// declared type (notypeexpression while unresolved) as type and context type.
const eBindingState* _calcBindingState_flow(const eFlow* flow);

} // namespace cvx::compiler::eTree::eTools
