// Basis types: the fixed table of the 15 machine forms of values (size, register kind, how they
// unify). The compiler asks for a row by its three properties with GEN_CreateBasisType.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::cgen {

namespace basisType {
enum class size : uint8_t { bit_0_size = 1, bit_8_size, bit_16_size, bit_32_size, bit_64_size, bit_80_size };
enum class registersKind : uint8_t { integerregister = 1, floatregister };
} // namespace basisType

namespace basicTypes {
enum class unifyOperationKind : uint8_t {
  unifyas_string = 1,
  unifyas_string8,
  unifyas_binary,
  unifyas_unsigned,
  unifyas_signed,
  unifyas_real,
};
} // namespace basicTypes

class basisType_interface {
public:
  virtual basisType::size getSize() const = 0;
  virtual basisType::registersKind getRegistersKind() const = 0;
  virtual basicTypes::unifyOperationKind getUnifyOperationKind() const = 0;
  virtual std::u16string_view getName() const = 0;

protected:
  ~basisType_interface() = default;
};

// The table row with exactly these properties, or null when there is none.
const basisType_interface* GEN_CreateBasisType(basisType::registersKind registersKind, basisType::size size,
                                               basicTypes::unifyOperationKind unifyOperationKind);

} // namespace cvx::cgen
