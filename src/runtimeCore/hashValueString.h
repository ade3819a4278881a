// The run time's string hash: the key of the symbol table and the value that programs get
// from HashValueString. Two UTF-16 units are mixed per step; the result is never 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::runtime {

std::uint32_t HashValueString(std::u16string_view text);

} // namespace cvx::runtime
