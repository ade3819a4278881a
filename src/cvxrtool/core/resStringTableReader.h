// Reads one string-table block (type 6) back into its strings.
#pragma once

#include "cvxrtool/core/resGenerators.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::rtool {

// The filled slots of block `number` (ids (number - 1) * 16 + slot), in descending id order.
// Nothing when a slot's length reaches past the data or the block number is 0.
std::optional<std::vector<ResString>> res_get_str(std::span<const std::uint8_t> block, std::uint32_t number);

} // namespace cvx::rtool
