// The type descriptors whose libraries this process has written out (the library of a value of
// the universal type, of a fact database), in binary or text form: a reader of such a form takes
// them back even where no unit lists its descriptors in a type dictionary.
#pragma once

#include "runtimeCore/termMemory.h"

namespace cvx::runtime {

// Records the descriptor of the library and of each of its type-argument libraries.
void noteWrittenTypeLibrary(TermAddress library);
// Whether a writer of this process has put out a library of that descriptor.
bool isWrittenTypeDescriptor(const void* descriptor);

} // namespace cvx::runtime
