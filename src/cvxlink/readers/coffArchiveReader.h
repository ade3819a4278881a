// COFF archives: the symbol index of the first linker member, loading one member for an
// undefined symbol, and import members (short import objects, and members of long-format import
// libraries whose DLL name comes from the import-descriptor member) turned into imports.
#pragma once

#include "cvxlink/model/linkContext.h"

namespace cvx::link {

// Fills the library's member index from its content; 2514, 2521, 2522, 2513 as the index says.
void readArchiveIndex(LinkContext& cx, Library& library);
// Loads the member whose header is at `offset` for the undefined symbol.
void loadArchiveMember(LinkContext& cx, Library& library, std::uint32_t offset, Symbol* symbol);
// A name as library member indexes hold it: folded to upper case under -C.
std::string folded(const LinkContext& cx, std::string_view name);
// The member offset for a name, 0 when the index has none.
std::uint32_t memberOffsetFor(const LinkContext& cx, const Library& library, std::string_view name);

} // namespace cvx::link
