// The file dialogs' filters: the filter buffer of (description, pattern) pairs, the pattern match
// that chooses the initial filter from the initial file name, the default extension taken from
// the chosen filter, and the split of a multiple selection into full names.
#pragma once

#include "guiError.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::gui {

// Whether the pattern's characters match the start of the name: '?' is any character but '.',
// '*' any run of characters without '.'; case counts. Once every pattern character is used the
// rest of the name is not looked at, so "*.txt" matches "a.txt.bak".
bool fileFilterMatch(std::u16string_view pattern, std::u16string_view name);

struct fileFilter {
  guiError error;                 // 6200 "Types list should not be empty" for a pair without pattern
  std::u16string buffer;          // description NUL pattern NUL ... NUL
  std::uint32_t initialIndex = 1; // the first pair whose pattern matches the initial name, from 1
};
// From a types list read as pairs; an odd last description gets an empty pattern.
fileFilter buildFileFilter(std::span<const std::u16string> types, std::u16string_view initialName,
                           bool validation);

// The name with the extension of pair `index` (from 1) of the filter buffer added when the name
// has no '.' after its last '\': the pattern's text after its first '.' up to '*', ';' or its end
// (so "*.*" adds only the dot). A pattern without '.' adds nothing.
std::u16string addDefaultExtension(std::u16string_view name, std::uint32_t index,
                                   std::u16string_view filterBuffer);

// The names of a selection: the directory before the first separator joined with each part after
// it; a text without separator is one name.
std::vector<std::u16string> splitFileSelection(std::u16string_view text, char16_t separator);

} // namespace cvx::gui
