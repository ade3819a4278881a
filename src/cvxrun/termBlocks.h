// Allocation of term blocks by the collector's pointer mask of their functor: a block of a
// compound, functorless or aligned domain is pointer-free for mask 0, fully scanned for 0xFFFF
// and a typed block that the collector scans only at the mask's words otherwise (allocation
// context 3). Generic instances get the mask of their actual argument types.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime {

// A zeroed block of `bytes` bytes for the functor record of the type library's domain.
void* allocateTermBlock(const rTypeLibrary* library, const void* functorRecord, std::uint32_t bytes);
// The same for a mask already known.
void* allocateTermBlockWithMask(std::uint32_t mask, std::uint32_t bytes);

} // namespace cvx::runtime
