// Reads a standard menu template (type 4) back into its items: the core of the menu reader, which
// the host tool prints and which the native menu route of the i386 library must agree with.
#pragma once

#include "cvxrtool/core/resMenuWriter.h"

#include <optional>
#include <span>
#include <vector>

namespace cvx::rtool {

// The items of a template: a text item keeps its id, text (a new column as a leading '|'),
// enabled flag (grey or disabled items are not enabled) and checked bit; the first top-level
// item with the help flag gets flags 2 alone; pop-ups carry their sub-items; an item with id 0,
// no text and no flags is a separator. Nothing for a template that is cut short, nested deeper
// than `deepestMenu`, of the extended form, or without items.
std::optional<std::vector<ResMenuItem>> readMenuTemplate(std::span<const std::uint8_t> data);

} // namespace cvx::rtool
