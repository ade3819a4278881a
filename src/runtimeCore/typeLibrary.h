// Resolution of tagged type references into type libraries, the library of a functor's argument,
// and the qualified name of a type library's descriptor (see typeDescriptorLayout.h).
#pragma once

#include "typeDescriptorLayout.h"

#include <string>

namespace cvx::runtime {

// The type library that `reference` denotes within `library`; tags 1 and 2 build a new library.
TermAddress resolveTypeReference(TermMemory memory, TermAllocator& allocator, TermWord reference,
                                 TermAddress library);
// The library of argument i (from 0) of the functor record, whose argument references start at
// word `firstArgumentWord`.
TermAddress functorArgumentType(TermMemory memory, TermAllocator& allocator, TermAddress library,
                                TermAddress record, std::uint32_t firstArgumentWord, std::uint32_t i);
// The scope part, "::" and the type's name.
std::u16string qualifiedName(TermMemory memory, TermAddress library);
// Raises error 339 with the name of the library's kind.
[[noreturn]] void raiseUnsupportedType(std::uint32_t kind);

} // namespace cvx::runtime
