// Window-definition lists between the program's heap terms and the neutral model. The terms use
// the language's layout: a list is a chain of 12-byte cells {1, value, next} ended by a block
// whose first word is 2; a `windef` is a block {functor, arguments...}; `wdef` and `rct` are
// blocks of their arguments; strings are terminated UTF-16 texts; a flag list may be null.
#pragma once

#include "guiError.h"
#include "runtimeCore/termMemory.h"
#include "windowDefinition.h"

namespace cvx::gui {

// Lists longer than this are refused (a list that loops back on itself would never end).
inline constexpr std::size_t longestTermList = 1u << 16;

struct windefsFromTerm {
  guiError error; // 6004: an unknown functor, a null record or an endless list
  windowDefinitionList list;
};

windefsFromTerm windefListFromTerm(runtime::TermMemory memory, runtime::TermWord list);

// The flag numbers of a `wsflags_struct` list (null reads as empty); false for an endless list.
bool flagsFromTerm(runtime::TermMemory memory, runtime::TermWord list, std::vector<std::uint32_t>& flags);

// New heap terms for a window-definition list (strings and rectangles pointer-free).
runtime::TermWord windefListToTerm(runtime::TermMemory memory, runtime::TermAllocator& allocator,
                                   const windowDefinitionList& list);
runtime::TermWord flagsToTerm(runtime::TermMemory memory, runtime::TermAllocator& allocator,
                              const std::vector<std::uint32_t>& flags);

} // namespace cvx::gui
