// What conversion and comparison need to know about two types: whether they are the same type,
// their structural order, and the full name of a type (type arguments included) for messages and
// for ordering values of the universal type.
#pragma once

#include "termComparison.h"
#include "typeDescriptorLayout.h"

#include <string>

namespace cvx::runtime {

// Number of type arguments a library carries: from the descriptor for compound, functorless,
// aligned and inline-array kinds, from the interface descriptor for interfaces, else 0.
std::uint32_t typeArgumentCount(TermMemory memory, TermAddress library);

// Same descriptor and, pairwise, the same type arguments. With `unionAcceptsAlternative`, a
// compound, functorless or aligned source is also the same type as a functorless union target
// that lists its descriptor among its alternatives (the conversion's rule; never for arguments).
bool isSameType(TermMemory memory, TermAddress source, TermAddress target, bool unionAcceptsAlternative);

// Kinds first, then type-argument counts, then the arguments pairwise; descriptors are not
// compared.
CompareResult compareTypeStructure(TermMemory memory, TermAddress a, TermAddress b);

// The qualified name; a list domain is its element type's name and "*"; generic instances add
// "{", their arguments' names separated by ",", and "}".
std::u16string fullTypeName(TermMemory memory, TermAllocator& allocator, TermAddress library);

} // namespace cvx::runtime
