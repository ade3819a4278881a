// Object sizes of a unit's classes and the patching of their this-adjusting thunks, at unit
// start-up. A class's object is its own part followed by its embedded bases' sub-objects in
// entry order; every thunk of a base adds that sub-object's offset to the object argument.
//
// Thunk-initialisation structure (scope word 8): 0 own-part size, 1 n, 2.. n base entries.
// Base entry: 0 base scope descriptor, 1 m, 2.. m thunk groups. Thunk group: 0 address of a word
// holding the code of the base's implementation (or null), 1 k, 2.. k thunk records. Thunk
// record: 0 address of the 16-byte thunk block, 1 an offset subtracted from the adjustment.
#pragma once

#include "moduleList.h"

namespace cvx::runtime {

// Computes the sizes (once per class) of the module's classes with objects and rewrites their
// thunks; cyclic embedding raises error 308 at the class's declaration.
void computeClassLayouts(const ModuleRecord* module);

} // namespace cvx::runtime
