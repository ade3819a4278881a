// Packing of surplus sections: an object file with more sections than the format can number moves
// the bytes of its packable segments (GEN_AllowPackingIntoSharedSection) into shared sections, the
// newest segments first, until the file fits. Files that fit are left exactly as they are.
#pragma once

#include "cvxcgen/backend/objectFile.h"

#include <cstdint>

namespace cvx::cgen {

// A packable segment may hold any bytes and relocations; each entity defined in it must be named,
// its section entity, or referred to by a relocation (the only entities the packer can find).
// Packed, its bytes start at the next multiple of the shared section's alignment, in creation
// order; each shared section takes the place of the oldest segment packed into it; its named
// entities become symbols of this object file alone, since a shared section is never COMDAT.
// Nothing changes when the file fits, or when packing every packable segment would not make it
// fit (the writer then reports the limit). Returns how many segments were packed.
uint32_t packSurplusSections(ObjectFile& objectFile, uint32_t sectionLimit);

} // namespace cvx::cgen
