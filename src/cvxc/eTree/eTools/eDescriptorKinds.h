// The run-time type-descriptor kind of a type (from built-in attributes, numeric properties,
// interfaces, domains or the type's own functor) and the arrow type behind a type.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::eTree::eTypeTools {

std::optional<runtime::TypeKind> _tryGetTypeDescriptorKind(const eTypeExpression* type);
std::optional<runtime::TypeKind>
_tryGetNumericTypeDescriptorKind(basicTypes::unifyOperationKind unifyKind,
                                 const eDomainInfo::numericProperties& properties);
std::optional<runtime::TypeKind> _tryGetTDKindByDomainInfo(const eDomainInfo& domain);
const eTypeExpression* _tryGetArrowTypeFromType(const eTypeExpression* type);
const eTypeExpression* _tryGetArrowTypeFromType_eTypeName(const eTypeName* name);

} // namespace cvx::compiler::eTree::eTypeTools
