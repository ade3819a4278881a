// The module list: one record per registered unit (the executable and each library), in load
// order, with the unit's scope descriptors and its type dictionary. It also indexes every type
// descriptor of the registered units, so that readers of terms from outside input can check
// that a word names a descriptor of a loaded unit.
//
// Scope descriptor words: 0 kind (1 class without objects, 2 class with objects, 3 interface),
// 1 name, 2-3 declaration position, 4 next descriptor of the module (0xFFFFFFFF ends, 0 not yet
// linked), 5 canonical descriptor, 6 class initialisation function, 7 profiler record, 8 thunk
// initialisation structure, 9 function returning the class's allocation information.
#pragma once

#include "cvxkern/kernel.h"

#include <cstdint>

namespace cvx::runtime {

inline constexpr std::uint32_t endOfScopeList = 0xFFFFFFFF;

struct ModuleRecord {
  ModuleRecord* next;
  ModuleRecord* previous;
  kernel::ModuleHandle handle;
  std::uint32_t* scopeList; // first scope descriptor, or endOfScopeList
  std::uint32_t dynamic;
  const std::uint32_t* typeDictionary; // the dicofdic entry of kind 3 {3, dictionary}, or null
};

// Whether `descriptor` is a type descriptor of a registered unit.
bool isRegisteredTypeDescriptor(const void* descriptor);

// The first record of the list (load order), or null.
ModuleRecord* firstModule();
// Appends a new record for the handle.
ModuleRecord* addModule(kernel::ModuleHandle handle, bool dynamic);
// The record of the handle, or null.
ModuleRecord* findModule(kernel::ModuleHandle handle);
// Links a scope descriptor into the module's list, making an interface of a name that another
// module registered first canonical for it; a descriptor that is already linked is left alone.
void linkScopeDescriptor(ModuleRecord* module, std::uint32_t* scope);
// Records the module's type dictionary and indexes its descriptors.
void setTypeDictionary(ModuleRecord* module, const std::uint32_t* entry);
// Unlinks a dynamically loaded module: interfaces canonical in it pass to another module's
// descriptor of that name, and its type descriptors leave the index.
void removeModule(ModuleRecord* module);

// Calls f(slot) for each element of a dictionary (word 0 unused, elements from word 1 up to
// 0xFFFFFFFE, null elements skipped).
template <class F> void forEachDictionaryElement(const std::uint32_t* dictionary, F f) {
  for (const std::uint32_t* slot = dictionary + 1; *slot != 0xFFFFFFFE; ++slot)
    if (*slot != 0) f(slot);
}
// Calls f(scope) for each scope descriptor of the module's list.
template <class F> void forEachScope(const ModuleRecord* module, F f) {
  for (std::uint32_t* scope = module->scopeList; scope != reinterpret_cast<std::uint32_t*>(endOfScopeList);
       scope = reinterpret_cast<std::uint32_t*>(scope[4]))
    f(scope);
}

} // namespace cvx::runtime
