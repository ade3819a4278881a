// Classification of types: base domains, compound functors (a union's dummy functor excluded),
// the scope or interface an object type denotes, named built-in literal types, and whether values
// of a type are held by value. Each query says what it looks through; an unbound meta-variable
// makes the soft queries fail.
#pragma once

#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::eTree::eTypeTools {

// An object type's named declaration or its interface's domain, else the named declaration; the
// base domain of that; nullptr when the type names none.
eDomainInfo* _tryGetTypeBaseDomainInfo(const eTypeExpression* type);
// As above; an internal error for a type without a base domain.
eDomainInfo* _getTypeBaseDomainInfo(const eTypeExpression* type);
// As tryGetNumericTypeProperties; an internal error for a type that is not numeric.
numericTypeProperties getNumericTypeProperties(const eTypeExpression* type);
// The functors of a compound type, through formal names, type names, bound meta-variables, type
// applications, boxes and type-library wrappers; none for the dummy functor of a union.
std::optional<eList<eMemberDeclaration>> _tryGetCompoundTypeFunctors(const eTypeExpression* type);
// The functorless union whose single dummy functor the list holds.
eDomainInfo* _tryGetUnionDomainInfo_byDummyFunctorList(eList<eMemberDeclaration> functors);
eScope* _tryGetScope_eTypeExpression(const eTypeExpression* type);
eInterfaceDefinition* _tryGetInterface_eTypeExpression(const eTypeExpression* type);
// A type name (under boxes) bound to the declaration.
bool isNamedType(const eTypeExpression* type, const eMemberDeclaration* declaration);

bool is_TypeRepresentedByValue_domainInfo(eDomainInfo* domain);
// Characters, pointers, handles, and numbers described by their attributes alone.
bool is_TypeRepresentedByValue_TypeAttributes(const eTypeAttributes& attributes);

inline bool is_NumericType(const eTypeExpression* type) {
  return tryGetNumericTypeProperties(type).has_value();
}
inline bool is_CompoundType(const eTypeExpression* type) {
  return _tryGetCompoundTypeFunctors(type).has_value();
}
// A type whose base domain is declared with the name "...".
bool is_EllipsisType(const eTypeExpression* type);
// Any floating-point type, boxed or not.
bool isBoxRealOrRealType(const eTypeExpression* type);
bool is_IntegerUnsignedLiteral(const eTypeExpression* type);
bool is_IntegerUnsigned64Literal(const eTypeExpression* type);
bool is_AnyIntegerUnsignedLiteral(const eTypeExpression* type);
bool is_SymbolStringLiteral(const eTypeExpression* type);
bool is_Real(const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTypeTools
