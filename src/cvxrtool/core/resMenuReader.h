// Reads a standard menu template (type 4) back into its items: the core of the menu reader, which
// the host tool prints and which the native menu route of the i386 library must agree with.
#pragma once

#include "cvxrtool/core/resMenuWriter.h"

#include <optional>
#include <span>
#include <vector>

namespace cvx::rtool {

// Texts of menu items are shown cut to this many units.
constexpr std::size_t longestMenuText = 249;

// The items of a template as a native menu built from it shows them: a text item keeps its id,
// text (cut to `longestMenuText`, " " read as empty, a new column or break as a leading '|'),
// enabled flag (grey or disabled items are not enabled) and checked bit; items without text are
// left out; pop-ups carry their sub-items and no checked bit (their id is not in the template:
// 0); an item with id 0, no text and no flags is a separator. The first top-level item with the
// help flag gives its template position, and the item shown at that position gets flags 2 alone.
// Nothing for a template that is cut short, nested deeper than `deepestMenu`, of the extended
// form, or without items.
std::optional<std::vector<ResMenuItem>> readMenuTemplate(std::span<const std::uint8_t> data);

// The template position of the first top-level item with the help flag, among the first
// `topLevelItems` top-level items; nothing when there is none.
std::optional<std::size_t> helpItemPosition(std::span<const std::uint8_t> data, std::size_t topLevelItems);

} // namespace cvx::rtool
