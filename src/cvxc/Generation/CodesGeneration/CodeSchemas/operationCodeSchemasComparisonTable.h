// The comparison kinds as data: each kind's mirror (operands exchanged), its negation and whether it
// holds for equal operands only, and the kind applied to two numbers known at compile time.
#pragma once

#include "cvxcgen/backend/viCode.h"

#include <array>
#include <cstdint>

namespace cvx::compiler::Generation::operationCodeSchemas {

struct comparisonKindRow {
  cgen::virType::virCompKind kind;
  cgen::virType::virCompKind mirror;
  cgen::virType::virCompKind negation;
  bool isEquality; // = and <>: no order is asked
  bool holdsWhenLess, holdsWhenEqual, holdsWhenGreater;
};

inline const comparisonKindRow& comparisonRow(cgen::virType::virCompKind kind) {
  using k = cgen::virType::virCompKind;
  static constexpr std::array<comparisonKindRow, 6> rows = {{
      {k::eqcomp, k::eqcomp, k::necomp, true, false, true, false},
      {k::lecomp, k::gecomp, k::gtcomp, false, true, true, false},
      {k::gecomp, k::lecomp, k::ltcomp, false, false, true, true},
      {k::necomp, k::necomp, k::eqcomp, true, true, false, true},
      {k::ltcomp, k::gtcomp, k::gecomp, false, true, false, false},
      {k::gtcomp, k::ltcomp, k::lecomp, false, false, false, true},
  }};
  return rows[static_cast<std::size_t>(kind) - 1];
}

// `left kind right` for two values known at compile time.
inline bool comparisonHolds(cgen::virType::virCompKind kind, std::int64_t left, std::int64_t right) {
  const comparisonKindRow& row = comparisonRow(kind);
  return left < right ? row.holdsWhenLess : left == right ? row.holdsWhenEqual : row.holdsWhenGreater;
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
