// OMF libraries: the header record gives the page size and the dictionary's place; the
// dictionary's 512-byte blocks give every public name with the page of its module, which enter
// the library's member index (module names ending in "!" only for old-style import libraries).
// Members are then loaded by offset with the OMF module reader.
#pragma once

#include "cvxlink/model/linkContext.h"

namespace cvx::link {

// Fills the library's member index from its header and dictionary; 2514 for a bad page size,
// 2507 for a dictionary outside the file, 2513 for an entry outside its block.
void readOmfLibraryIndex(LinkContext& cx, Library& library, bool oldStyleImportLibrary);
// Loads the module at `offset` of the library.
void loadOmfMember(LinkContext& cx, Library& library, std::uint32_t offset);

} // namespace cvx::link
