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

// A row of the table. Its properties are plain fields read inline: the translators ask for a
// value's size and register kind several times at every record.
class basisType_interface {
public:
  constexpr basisType::size getSize() const { return size_; }
  constexpr basisType::registersKind getRegistersKind() const { return registersKind_; }
  constexpr basicTypes::unifyOperationKind getUnifyOperationKind() const { return unify_; }
  constexpr std::u16string_view getName() const { return name_; }

protected:
  constexpr basisType_interface(std::u16string_view name, basisType::size rowSize,
                                basisType::registersKind kind, basicTypes::unifyOperationKind unify)
      : name_(name), size_(rowSize), registersKind_(kind), unify_(unify) {}
  ~basisType_interface() = default;

private:
  std::u16string_view name_;
  basisType::size size_;
  basisType::registersKind registersKind_;
  basicTypes::unifyOperationKind unify_;
};

// The table row with exactly these properties, or null when there is none.
const basisType_interface* GEN_CreateBasisType(basisType::registersKind registersKind, basisType::size size,
                                               basicTypes::unifyOperationKind unifyOperationKind);

} // namespace cvx::cgen
