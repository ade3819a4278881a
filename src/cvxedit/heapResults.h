// Results the exports hand to compiled programs, on the kernel's collected heap: texts and
// lists in the compiled list layout (cells {1, value, next}, the end cell {2}).
#pragma once

#include "cvxgui/guiRecords.h"

#include <string>
#include <vector>

namespace cvx::edit {

char16_t* heapText(std::u16string_view text);
// A list of 32-bit values as cells of three words.
void* heapWordList(const std::vector<std::uint32_t>& values);
CVX_XGI::slist_struct* heapTextList(const std::vector<std::u16string>& texts);
// The texts of a compiled string list (an absent list is empty).
std::vector<std::u16string> textsOf(const CVX_XGI::slist_struct* list);

} // namespace cvx::edit
