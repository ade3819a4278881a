// The names of type meta-variables. Several variables are made per source line, nearly all with a
// handful of names: each name is kept once for the run in a table, and a variable's term holds
// its number there in the two bytes its node's header leaves free. A name past the numbers that
// fit (seldom: only so many names are ever given) is found by the term instead.
#pragma once

#include "cvxc/eTree/eTreeCommon.h"

#include <cstdint>

namespace cvx::compiler::eTree::metaVariableNames {

// The number that a term made at `term` holds for `name` (the name is kept from then on).
std::uint16_t numberFor(eText name, const void* term);
// The name of the term that holds `number`.
eText nameOf(std::uint16_t number, const void* term);

} // namespace cvx::compiler::eTree::metaVariableNames
