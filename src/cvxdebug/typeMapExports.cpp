// Setting up, filling and tearing down the library's type map.
#include "cvxdebug/debugExports.h"
#include "cvxdebug/libraryState.h"

namespace cvx::debug::exports {

void CVX_DEBUG_CALL dbg_InitializeTypeMap(session s) {
  currentTypeMap() = std::make_unique<typeMapState>(s);
}

void CVX_DEBUG_CALL dbg_TerminateTypeMap() {
  currentTypeMap().reset();
}

void* CVX_DEBUG_CALL dbg_LoadModuleTypesEx(session s, std::uint32_t dictionary) {
  if (!currentTypeMap()) dbg_InitializeTypeMap(s);
  return currentTypeMap()->types.loadModuleTypes(dictionary);
}

void CVX_DEBUG_CALL SetCurrentScopeNameMap(void* map) {
  // A pointer that names none of the type map's scope-name maps leaves the current one.
  if (currentTypeMap() && currentTypeMap()->types.ownsScopeNameMap(static_cast<scopeNameMap*>(map)))
    currentTypeMap()->types.setCurrentScopeNameMap(static_cast<scopeNameMap*>(map));
}

} // namespace cvx::debug::exports
