// Line-number collection of the COFF reader: ".file" records name source files, function
// records with their ".bf", ".lf" and ".ef" records give line runs, which become address ranges
// of the object's module entry in the debug line model.
#pragma once

#include "cvxlink/readers/inputBytes.h"

#include <functional>

namespace cvx::link {

// Opens a module entry for the object and fills it. `pieceOfSection` gives the piece of a taken
// section (or null). A walk that does not find its records within the table adds no lines.
void collectLineNumbers(LinkContext& cx, const InputBytes& file, std::uint64_t base,
                        std::uint64_t symbolTable, std::uint32_t symbolCount,
                        const std::function<Piece*(std::int32_t)>& pieceOfSection);

} // namespace cvx::link
