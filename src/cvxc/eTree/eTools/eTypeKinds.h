// The twenty kinds of types on which the subtype and conversion rules are keyed, the kind of any
// type expression, and the basic-type table that binds eighteen kinds to the built-in domains.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <string_view>

namespace cvx::compiler::eTree::eTypeTools {

struct basicDeclarations;

enum class typeKind : std::uint8_t {
  charkind = 1,
  integerunsignedkind,
  integerkind,
  unsignedkind,
  integerunsigned64kind,
  integer64kind,
  unsigned64kind,
  realkind,
  real32kind,
  stringkind,
  string8kind,
  symbolkind,
  binarykind,
  binarynonatomickind,
  pointerkind,
  handlekind,
  objectkind,
  otherkind,
  integernativekind,
  unsignednativekind
};
constexpr std::uint32_t typeKindCount = 20;

std::u16string_view typeKindName(typeKind kind);

// Never fails: whatever cannot be classified is otherkind.
typeKind _getTypeKind(const eTypeExpression* type);
typeKind _getTypeKind_typeNameInfo(const eTypeNameInfo& name);
// A numeric domain's kind from its unify kind and properties; any other combination is an
// internal error.
typeKind _getTypeKind_unifyKindAndProperties(basicTypes::unifyOperationKind unifyKind,
                                             const eDomainInfo::numericProperties& properties);
// realkind for 8 bytes, real32kind for every other size.
typeKind _getFloatTypeKind_bySize(std::uint32_t sizeInBytes);
// The basic kind of a type naming a built-in basic domain, seen through boxes.
std::optional<typeKind> _isBasicType(const eTypeExpression* type);
std::optional<typeKind> _tryGetBasicTypeKind_typeNameInfo(const eTypeNameInfo& name);
// The kind of the first row of the basic-type table that holds the domain, in the given
// declarations (symbolkind for the domain of string literals); none for any other domain.
std::optional<typeKind> basicKindOfDomain(const basicDeclarations& builtIn, const eDomainInfo* domain);
// The built-in declaration of a basic kind (symbolkind: `symbol`); none for objectkind, otherkind.
const eMemberDeclaration* _tryGetBasicType(typeKind kind);
// The basic-type table read both ways: the kind of the first row holding the declaration, and
// the declaration of a kind's row.
std::optional<typeKind> decl_basicType_table(const eMemberDeclaration* declaration);
const eMemberDeclaration* decl_basicType_table(typeKind kind);

} // namespace cvx::compiler::eTree::eTypeTools
