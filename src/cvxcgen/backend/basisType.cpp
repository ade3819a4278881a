// The table of basis types and its look-up.
#include "cvxcgen/backend/basisType.h"

#include <array>
#include <cstdint>

namespace cvx::cgen {

namespace {
using basicTypes::unifyOperationKind;
using basisType::registersKind;
using basisType::size;

class basisTypeRow final : public basisType_interface {
public:
  constexpr basisTypeRow(std::u16string_view name, size rowSize, registersKind kind, unifyOperationKind unify)
      : basisType_interface(name, rowSize, kind, unify) {}
  // The slot of the row among all combinations of the three properties (see rowOfSlot).
  constexpr std::size_t slot() const;
};

constexpr auto integer = registersKind::integerregister;
constexpr auto floating = registersKind::floatregister;

constexpr std::array<basisTypeRow, 15> basisTypes = {{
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

// The rows by their three properties, one slot per combination of the enumerations' values (the
// compiler asks for rows far more often than there are rows): a look-up is an index, not a scan.
constexpr std::size_t registersKinds = 2, sizes = 6, unifyKinds = 6;

constexpr std::size_t slotOf(registersKind kind, size rowSize, unifyOperationKind unify) {
  return ((std::size_t(kind) - 1) * sizes + (std::size_t(rowSize) - 1)) * unifyKinds +
         (std::size_t(unify) - 1);
}

constexpr std::size_t basisTypeRow::slot() const {
  return slotOf(getRegistersKind(), getSize(), getUnifyOperationKind());
}

// Per slot, the row's index + 1, or 0 for a combination without a row.
constexpr auto rowOfSlot = [] {
  std::array<std::uint8_t, registersKinds * sizes * unifyKinds> made{};
  for (std::size_t i = 0; i < basisTypes.size(); ++i) made[basisTypes[i].slot()] = std::uint8_t(i + 1);
  return made;
}();
} // namespace

const basisType_interface* GEN_CreateBasisType(registersKind kind, size rowSize, unifyOperationKind unify) {
  if (std::size_t(kind) - 1 >= registersKinds || std::size_t(rowSize) - 1 >= sizes ||
      std::size_t(unify) - 1 >= unifyKinds)
    return nullptr;
  std::uint8_t row = rowOfSlot[slotOf(kind, rowSize, unify)];
  return row ? &basisTypes[row - 1] : nullptr;
}

} // namespace cvx::cgen
