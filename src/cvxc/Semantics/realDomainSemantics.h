// Real domains: bounds and digits calculated and checked against the base domain, the numeric
// properties and size stored, the type rewritten complete. Called by the domain semantics for a
// real type; gives the size of a value in bytes.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"

namespace cvx::compiler::semanticCalculate {

std::uint32_t _processFloatTypeDomain(eTree::eDomainInfo& domain, const eTree::eTypeExpression* type);

} // namespace cvx::compiler::semanticCalculate
