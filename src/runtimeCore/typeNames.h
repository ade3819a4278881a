// Names that messages give to type descriptors: the name of a descriptor kind (1 to 25; other
// kinds, 23 included, as "0x" and lower-case hexadecimal) and the qualified name of a type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvx::runtime {

enum class TypeKind : std::uint32_t {
  stringType = 1,
  symbolType,
  string8Type,
  characterType,
  binaryType,
  pointerType,
  signedIntegralType,
  unsignedIntegralType,
  floatType,
  factDbType,
  compoundType,
  functorlessType,
  alignedFunctorlessType,
  enumericType,
  classFactsDatabaseType,
  objectFactsDatabaseType,
  ravaveArrowType,
  othersArrowType,
  interfaceType,
  signed64IntegralType,
  unsigned64IntegralType,
  handleType,
  inlineArray,
  functorlessUnionType,
  anyType,
};

std::string typeKindName(std::uint32_t kind);

// The scope part (cut before "{", empty when the scope's name starts with "_" or "@"), "::" and
// the type's name: a type t of scope list{T} is list::t.
std::u16string qualifiedTypeName(std::u16string_view scopeName, std::u16string_view typeName);

} // namespace cvx::runtime
