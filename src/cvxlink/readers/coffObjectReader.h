// The COFF object reader: one i386 COFF object (a file, or an archive member at a base offset)
// into the link model: sections become pieces of segments with a class and a group, COMDAT
// sections are chosen once per run, external symbols are defined or referenced, relocations
// become fix-ups, ".drectve" exports are entered and line numbers feed the debug line model.
#pragma once

#include "cvxlink/readers/inputBytes.h"

namespace cvx::link {

enum class CoffReadResult { object, importMember };

// Reads the object at `base` in `file` under the current input and module names. Returns
// importMember when a symbol is defined in a dropped section of an archive member (a member of a
// long-format import library), having changed nothing.
CoffReadResult readCoffObject(LinkContext& cx, const InputBytes& file, std::uint32_t base,
                              bool archiveMember);

// The raw data of the first section named `sectionName` of the object at `base`, or empty.
std::string_view coffSectionData(LinkContext& cx, const InputBytes& file, std::uint32_t base,
                                 std::string_view sectionName);
// The name of the first undefined external symbol of the object at `base`.
std::string_view firstUndefinedExternal(LinkContext& cx, const InputBytes& file, std::uint32_t base);

} // namespace cvx::link
