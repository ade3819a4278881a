// Expanding a value into its parts: how many sub-terms it has, the type and address of sub-term
// i, and the elements of a list as value records.
#pragma once

#include "cvxdebug/core/valueFormatter.h"
#include "cvxdebug/core/valueRecords.h"

namespace cvx::debug {

// Lists are counted and walked up to this many cells; a longer (or cyclic) one ends with D044.
inline constexpr std::uint32_t listCellLimit = 100000;

// The number of sub-terms of the value; 0 when the proxy does not resolve or the data is damaged.
std::uint32_t subTermCount(typeMap& types, typeProxy& p, std::uint32_t valueWord);

struct subTerm {
  std::optional<typeProxy> proxy;
  std::uint32_t valueWord = 0;
};
// Sub-term i; inlineBlock: the value's block lies at the value word itself.
subTerm subTermOf(typeMap& types, typeProxy& p, std::uint32_t valueWord, std::uint32_t i, bool inlineBlock);

// The elements of a list value, named "base [n]"; nothing when the value is not a list.
std::optional<std::vector<valueRecord>> listElementValues(browseInfo* browse, typeMap& types,
                                                          valueFormatter& formatter, typeProxy& p,
                                                          std::uint32_t valueWord,
                                                          const std::u16string& baseName);

} // namespace cvx::debug
