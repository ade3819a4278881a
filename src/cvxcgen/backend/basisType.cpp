// The table of basis types and its look-up.
#include "cvxcgen/backend/basisType.h"

#include <array>

namespace cvx::cgen {

namespace {
using basicTypes::unifyOperationKind;
using basisType::registersKind;
using basisType::size;

class basisTypeRow final : public basisType_interface {
public:
  constexpr basisTypeRow(std::u16string_view name, size rowSize, registersKind kind, unifyOperationKind unify)
      : name_(name), size_(rowSize), registersKind_(kind), unify_(unify) {}
  size getSize() const override { return size_; }
  registersKind getRegistersKind() const override { return registersKind_; }
  unifyOperationKind getUnifyOperationKind() const override { return unify_; }
  std::u16string_view getName() const override { return name_; }

private:
  std::u16string_view name_;
  size size_;
  registersKind registersKind_;
  unifyOperationKind unify_;
};

constexpr auto integer = registersKind::integerregister;
constexpr auto floating = registersKind::floatregister;

const std::array<basisTypeRow, 15> basisTypes = {{
    {u"uint32", size::bit_32_size, integer, unifyOperationKind::unifyas_unsigned},
    {u"int32", size::bit_32_size, integer, unifyOperationKind::unifyas_signed},
    {u"string", size::bit_32_size, integer, unifyOperationKind::unifyas_string},
    {u"string8", size::bit_32_size, integer, unifyOperationKind::unifyas_string8},
    {u"uint8", size::bit_8_size, integer, unifyOperationKind::unifyas_unsigned},
    {u"int8", size::bit_8_size, integer, unifyOperationKind::unifyas_signed},
    {u"uint16", size::bit_16_size, integer, unifyOperationKind::unifyas_unsigned},
    {u"int16", size::bit_16_size, integer, unifyOperationKind::unifyas_signed},
    {u"uint64", size::bit_64_size, integer, unifyOperationKind::unifyas_unsigned},
    {u"int64", size::bit_64_size, integer, unifyOperationKind::unifyas_signed},
    {u"binary", size::bit_32_size, integer, unifyOperationKind::unifyas_binary},
    {u"real64", size::bit_64_size, floating, unifyOperationKind::unifyas_real},
    {u"real80", size::bit_80_size, floating, unifyOperationKind::unifyas_real},
    {u"real32", size::bit_32_size, floating, unifyOperationKind::unifyas_real},
    {u"void", size::bit_0_size, integer, unifyOperationKind::unifyas_unsigned},
}};
} // namespace

const basisType_interface* GEN_CreateBasisType(registersKind kind, size rowSize, unifyOperationKind unify) {
  for (const basisTypeRow& row : basisTypes)
    if (row.getRegistersKind() == kind && row.getSize() == rowSize && row.getUnifyOperationKind() == unify)
      return &row;
  return nullptr;
}

} // namespace cvx::cgen
