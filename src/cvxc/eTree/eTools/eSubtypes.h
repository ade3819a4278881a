// The subtype order of the basic kinds (a fixed table, not closed under transitivity), the kinds
// the three literal types may become, and the immediate super types of a type expression in
// their fixed order, repeats kept.
#pragma once

#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eYield.h"

#include <span>

namespace cvx::compiler::eTree::eTypeTools {

// Equal kinds, or a pair of the table.
bool isSubtype_kind(typeKind sub, typeKind super);
bool subtype_table(typeKind sub, typeKind super);
// The super kinds of a kind in table order (empty for a kind without row).
std::span<const typeKind> subtype_table(typeKind sub);

bool isIntegerUnsignedLiteral_superKind(typeKind kind);
bool isIntegerUnsigned64Literal_superKind(typeKind kind);
bool isSymbolStringLiteral_superKind(typeKind kind);

// The one super type the type's own declaration names (through boxes and inline applications).
const eTypeExpression* _tryGetUniqueImmediateSuperType(const eTypeExpression* type);
// A stored super type as a type name: a name itself, or the base name of a numeric type.
const eTypeExpression* _tryGetUniqueImmediateSuperType1(const eTypeExpression* type);
// Every immediate super type, from the declaration, the boxed type, an object domain's scope, the
// kind table and the literal rules, in that fixed order per functor; repeats are kept.
void _getImmediateSuperType_nd(const eTypeExpression* type, eYield<const eTypeExpression*> yield);

// The subtype test of type analysis in its normal form, a tree service; without it two types are
// subtypes only when they are structurally equal.
using subtypeTest = bool (*)(const eTypeExpression* sub, const eTypeExpression* super);
bool isSubtype(const eTypeExpression* sub, const eTypeExpression* super);

} // namespace cvx::compiler::eTree::eTypeTools
