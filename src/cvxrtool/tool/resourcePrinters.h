// What `cvxres read` prints of a resource's bytes, in the lines of a `cvxres gen` script where the
// script has them: string tables as "ID<tab>TEXT", menus as item and separator lines, dialogs as
// windef (and font) lines, version resources as fixed, block and pair lines.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>

namespace cvx::rtool {

// False (with an error line) when the reader of the resource's kind refuses its bytes; kinds
// without a reader print nothing.
bool printResource(std::ostream& out, std::int64_t type, std::uint32_t number,
                   std::span<const std::uint8_t> data);

} // namespace cvx::rtool
