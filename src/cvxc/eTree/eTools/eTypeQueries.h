// The basic queries the other type tools rest on: the domain a type names, the base domain at
// the end of its super-type and synonym chain, the numeric properties with their unify kind, the
// inline count of a type name and inline types. None of them allocates.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler::eTree::eTypeTools {

// The domain information a type names: through formal names, boxes and bound meta-variables to
// a type name or type application whose name is declared; nullptr otherwise.
eDomainInfo* _tryGetNamedDomainInfo(const eTypeExpression* type);
// The domain at the end of the domain's chain of super types and synonyms (the domain itself
// when it has neither); a chain that comes back to a domain already passed ends there.
eDomainInfo* _getInfoOfBaseDomain(eDomainInfo* domain);

struct numericTypeProperties {
  const eDomainInfo::numericProperties* properties;
  basicTypes::unifyOperationKind unifyKind;
};
// The numeric properties and unify kind of the base domain of the domain the type names.
std::optional<numericTypeProperties> tryGetNumericTypeProperties(const eTypeExpression* type);

// The count of the inline domain a type name stands for; none for an undeclared name or another
// domain.
std::optional<std::uint32_t> _tryGetInlinedTypeSize_eTypeName(const eTypeName* name);
inline std::optional<std::uint32_t> _isInlineTypeName(const eTypeName* name) {
  return _tryGetInlinedTypeSize_eTypeName(name);
}

struct inlinedTypeInfo {
  const eTypeExpression* elementType;
  std::uint32_t count;
};
// An application of an inline domain's name to one element type, or a meta-variable bound to
// one; nothing else.
std::optional<inlinedTypeInfo> tryGetInlinedTypeInfo(const eTypeExpression* type);

// The wrappers a walk to the type beneath steps over besides formal names and meta-variables
// bound so far. With `mustBeBound`, a meta-variable not bound yet is an internal error.
struct typeWrappers {
  bool boxes = false;
  bool typeLibrary = false;
  bool mustBeBound = false;
};
// The type beneath formal names, bound meta-variables and the wrappers `also` names: the first
// type that is none of them (an unbound meta-variable is returned as it is). A cyclic binding is
// left after a bounded number of steps, at a wrapper.
const eTypeExpression* _beneathWrappers(const eTypeExpression* type, typeWrappers also = {});

// The type one formal name, box or type-library type wraps; nullptr for any other type. Walks
// that look inside every part of a type step through these three alike.
const eTypeExpression* _wrappedType(const eTypeExpression* type);

// The type with boxes, formal names and bound meta-variables removed.
inline const eTypeExpression* _getEffectiveType(const eTypeExpression* type) {
  return _beneathWrappers(type, {.boxes = true});
}
// The base domain's normalised type, else its defining type, else the domain's own type.
const eTypeExpression* _getNativeType_domainInfo(eDomainInfo* domain);
// The second half of that rule, given the base domain and the domain's own type.
const eTypeExpression* _internal_GetNativeType_Domain(const eDomainInfo* base,
                                                      const eTypeExpression* ownType);
// The native type of the domain a declared name is bound to; nullptr for an undeclared name.
const eTypeExpression* _tryGetType_eTypeName(const eTypeName* name);
// The run-time type kind of built-in attributes.
inline runtime::TypeKind _getRuntimeTypeKind_eTypeAttributes(const eTypeAttributes& attributes) {
  return attributes.runtimeKind;
}
// The size of a floating-point type, through type names, formal names and bound meta-variables
// (not through boxes).
std::optional<std::uint32_t> _tryGetFloatTypeSizeInBytes(const eTypeExpression* type);
inline bool is_FloatingPointType(const eTypeExpression* type) {
  return _tryGetFloatTypeSizeInBytes(type).has_value();
}
bool isFloat4Type(const eTypeExpression* type);
// The value lies in the range of the built-in `real32`.
bool isReal32Value(double value);
bool isBuiltinTypeOfKind(const eTypeExpression* type, runtime::TypeKind kind);
inline bool is_StringType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::stringType);
}
inline bool is_String8Type(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::string8Type);
}
inline bool is_CharType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::characterType);
}
inline bool is_BinaryType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::binaryType);
}
inline bool is_PointerType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::pointerType);
}
inline bool is_FactDbType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::factDbType);
}
inline bool is_HandleType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::handleType);
}
// Texts (string, string8) are inlined with an explicit count.
inline bool inlineTypeMustHaveExplicitSize(const eTypeExpression* type) {
  return is_StringType(type) || is_String8Type(type);
}
inline bool is_SymbolType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::symbolType);
}
inline bool is_UniversalType(const eTypeExpression* type) {
  return isBuiltinTypeOfKind(type, runtime::TypeKind::anyType);
}
// The size in bits of an integral type: a constant bit-size term, else its base name's type, else
// its numeric properties.
std::optional<std::uint32_t> _tryGetBitsSize_integralType(const eTypeExpression* type);
bool isIntegralType_withSizeGreaterThanDWORD(const eTypeExpression* type);
bool isFloatType_withSizeGreaterThanDWORD(const eTypeExpression* type);
bool isNumericType_withSizeGreaterThanDWORD(const eTypeExpression* type);
// An integral type expression, or a type with integral numeric properties.
bool is_IntegralType(const eTypeExpression* type);
// Equal types, or both texts.
bool equalTypesOrBothStrings(const eTypeExpression* a, const eTypeExpression* b);
// `a` is an inline type whose element type is `b` (or both are texts); the count plays no part.
bool isInlineApplicationOfType(const eTypeExpression* a, const eTypeExpression* b);

// The text of a type for messages: inline types as "<element> [inline(<count>)]" (texts) or
// "<element> [inline]".
std::u16string _format(const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTypeTools
