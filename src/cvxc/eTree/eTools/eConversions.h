// Conversion rules between two types, the source first and the target second: whether a
// conversion is allowed, whether it needs work at run time, whether a box conversion is needed,
// whether values of a type are kept boxed, and whether a written conversion is superfluous.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eYield.h"

#include <span>

namespace cvx::compiler::eTree::eTypeTools {

bool isConvertAllowed(const eTypeExpression* source, const eTypeExpression* target);
bool isConvertAllowed_kind(typeKind source, typeKind target);
// The integral class, then the text class.
void _getConversionClass_nd(eYield<std::span<const typeKind>> yield);

bool isConversionNeeded(const eTypeExpression* source, const eTypeExpression* target);
bool isConversionNotNeeded_numericProperties(basicTypes::unifyOperationKind sourceKind,
                                             const eDomainInfo::numericProperties& source,
                                             const eDomainInfo::numericProperties& target);
bool isConversionNeeded_inline(const eTypeExpression* source, const eTypeExpression* target);
bool isConversionNotNeeded_ifSameObjectTypes(const eTypeExpression* source, const eTypeExpression* target);
bool isNotConversionNeeded_kind(typeKind source, typeKind target);

// The target is a box of a wide numeric type and the source no box; the box's inner type, or
// nullptr.
const eTypeExpression* isBoxChild(const eTypeExpression* source, const eTypeExpression* target);
bool needsBoxConv(const eTypeExpression* source, const eTypeExpression* target);
bool isBoxNeeded(const eTypeExpression* type);

bool isSuperfluousConversion(const eTypeExpression* source, const eTypeExpression* target,
                             const eTerm* convertedTerm);

// The functorless union domain the type names (through an inline type, its element type);
// nullptr for any other type.
eDomainInfo* _tryGetUnionDomainInfo_byType(const eTypeExpression* type);
// The source's base domain is one of the components the target functorless union was made of.
bool isComponentOfUnion(const eTypeExpression* source, const eTypeExpression* target);

} // namespace cvx::compiler::eTree::eTypeTools
