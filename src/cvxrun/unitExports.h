// The exported registration of compiled units: the start-up object of every executable and
// library calls RunUnitInitialization and InitializationDictionaries with the unit's dictionary
// of dictionaries at start-up, and RunUnitTermination when the unit ends.
#pragma once

#include "runtimeTypes.h"

namespace cvx::runtime::api {

// Makes the handle the current unit; logs at level 5 (the file "__trace_.log" in the current
// directory switches that level on). Returns 0.
std::uint32_t CVX_STDCALL RunUnitInitialization(kernel::ModuleHandle module);
// Walks the dictionary of dictionaries {kind, dictionary}... (kind 1 scope descriptors, 2
// symbols, 3 type descriptors; any other kind ends it): registers the unit, links its scopes,
// computes its classes' object sizes, patches their thunks and runs their initialisation
// functions. Returns 0, or the code of the error that ended the walk (after its report).
std::uint32_t CVX_STDCALL InitializationDictionaries(const std::uint32_t* dictionaryOfDictionaries);
// Unregisters a unit that was loaded dynamically and releases its root ranges.
void CVX_STDCALL RunUnitTermination(kernel::ModuleHandle module);
// The handle of the current unit.
kernel::ModuleHandle CVX_STDCALL CVXDllGetHandleModule();

// module_t {handle, list of fact-database records}; a fact-database record {declaring scope's
// name, database type's name, list of fact records}; a fact record {name, kind 1-4, number of
// values}. Lists are the language's cells {1, element, tail}.
const void* CVX_STDCALL buildModuleList();

} // namespace cvx::runtime::api
