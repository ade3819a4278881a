// Which run-time routine an arithmetic operation calls, as data: the 64-bit integral operations by
// operation kind and signedness, and the powers by the signedness and size of their basis type.
#pragma once

#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"
#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/viCode.h"

#include <array>
#include <optional>

namespace cvx::compiler::Generation::operationCodeSchemas {

// One 64-bit integral operation with its two routines. Signedness is held as two columns and not
// as separate rows, so an operation kind needs to appear only once.
struct i64RoutineRow {
  cgen::virType::virOperationKind kind;
  runTimeFunctionKind signedRoutine;
  runTimeFunctionKind unsignedRoutine;
};

// The array's length is written out, so it has to change together with the rows: one row too many
// does not compile, and one too few leaves a zero-filled row at the end that the search would
// still visit. Real division has no row, as these are integral operations.
inline constexpr std::array<i64RoutineRow, 7> i64Routines = {{
    {cgen::virType::virOperationKind::plus, runTimeFunctionKind::rtf_addinteger64,
     runTimeFunctionKind::rtf_addunsigned64},
    {cgen::virType::virOperationKind::minus, runTimeFunctionKind::rtf_subinteger64,
     runTimeFunctionKind::rtf_subunsigned64},
    {cgen::virType::virOperationKind::mult, runTimeFunctionKind::rtf_mulinteger64,
     runTimeFunctionKind::rtf_mulunsigned64},
    {cgen::virType::virOperationKind::intdiv, runTimeFunctionKind::rtf_divinteger64,
     runTimeFunctionKind::rtf_divunsigned64},
    {cgen::virType::virOperationKind::intquot, runTimeFunctionKind::rtf_quotinteger64,
     runTimeFunctionKind::rtf_quotunsigned64},
    {cgen::virType::virOperationKind::intmod, runTimeFunctionKind::rtf_modinteger64,
     runTimeFunctionKind::rtf_modunsigned64},
    {cgen::virType::virOperationKind::intrem, runTimeFunctionKind::rtf_reminteger64,
     runTimeFunctionKind::rtf_remunsigned64},
}};

// Looks up the row of the operation and then takes the column for the signedness: intdiv with
// unifyas_unsigned gives rtf_divunsigned64.
inline std::optional<runTimeFunctionKind> i64RoutineOf(cgen::virType::virOperationKind kind,
                                                       cgen::basicTypes::unifyOperationKind unify) {
  for (const i64RoutineRow& row : i64Routines) {
    if (row.kind != kind) continue;
    if (unify == cgen::basicTypes::unifyOperationKind::unifyas_signed) return row.signedRoutine;
    if (unify == cgen::basicTypes::unifyOperationKind::unifyas_unsigned) return row.unsignedRoutine;
  }
  // Reached when the operation has no row, such as realdiv, or when the basis is neither signed
  // nor unsigned; the caller has to handle the empty result.
  return std::nullopt;
}

// One power routine with the basis it serves. A row without a size matches whatever size is asked
// for, so it acts as the fallback for its unify kind.
struct powerRoutineRow {
  cgen::basicTypes::unifyOperationKind unify;
  std::optional<cgen::basisType::size> size; // none: any other size
  runTimeFunctionKind routine;
};

// Order matters: within each unify kind the row with a size stands before the one without. Were
// they exchanged, the fallback would match first and the sized routine would never be chosen.
inline constexpr std::array<powerRoutineRow, 6> powerRoutines = {{
    {cgen::basicTypes::unifyOperationKind::unifyas_signed, cgen::basisType::size::bit_64_size,
     runTimeFunctionKind::rtf_power_i64ui64},
    {cgen::basicTypes::unifyOperationKind::unifyas_signed, std::nullopt, runTimeFunctionKind::rtf_power_iui},
    {cgen::basicTypes::unifyOperationKind::unifyas_unsigned, cgen::basisType::size::bit_64_size,
     runTimeFunctionKind::rtf_power_u64uu64},
    {cgen::basicTypes::unifyOperationKind::unifyas_unsigned, std::nullopt,
     runTimeFunctionKind::rtf_power_uuu},
    {cgen::basicTypes::unifyOperationKind::unifyas_real, cgen::basisType::size::bit_32_size,
     runTimeFunctionKind::rtf_power_rrr_32},
    {cgen::basicTypes::unifyOperationKind::unifyas_real, std::nullopt, runTimeFunctionKind::rtf_power_rrr},
}};

// The first matching row wins. A signed 64-bit basis stops at rtf_power_i64ui64; a signed 16-bit
// one fails that row's size and takes rtf_power_iui. A 64-bit real likewise passes over the 32-bit
// row and gets rtf_power_rrr.
inline std::optional<runTimeFunctionKind> powerRoutineOf(cgen::basicTypes::unifyOperationKind unify,
                                                         cgen::basisType::size size) {
  for (const powerRoutineRow& row : powerRoutines)
    if (row.unify == unify && (!row.size || *row.size == size)) return row.routine;
  // Only a unify kind other than signed, unsigned and real ends here, since each of those has a
  // fallback row; _get_PowerFunctionKind turns the empty result into an internal error.
  return std::nullopt;
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
