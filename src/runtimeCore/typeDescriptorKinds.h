// The kinds of type descriptors, 1 to 25: the first word of every descriptor that the compiler
// writes and the run time and debugger support read back. The one table of them: run-time code
// names a kind TypeKind::compoundType; code that holds kinds as the descriptor's words (the
// debugger's copies) compares them with the plain names after `using namespace typeKinds`.
#pragma once

#include <cstdint>

namespace cvx::runtime {

namespace typeKinds {
enum TypeKind : std::uint32_t {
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
  inlineType, // an inline array of a fixed number of elements
  functorlessUnionType,
  anyType,
};
} // namespace typeKinds

using typeKinds::TypeKind;

} // namespace cvx::runtime
