// The library's type map, from dbg_InitializeTypeMap to dbg_TerminateTypeMap: the core's type
// map over the session it was initialised with (read through that session's current provider).
#pragma once

#include "cvxdebug/core/typeMap.h"
#include "cvxdebug/environmentAdapters.h"

#include <memory>

namespace cvx::debug {

class typeMapState {
public:
  explicit typeMapState(ide::debug::debugSession_interface* session);

  environmentSession host;
  typeMap types;
  // Tells this map from earlier ones: local references handed out by another map are not used.
  const std::uint16_t stamp;
};

// The initialised type map, or null.
std::unique_ptr<typeMapState>& currentTypeMap();

// The initialised type map; one over the session is initialised when there is none, since the
// local references handed out must outlive the call.
typeMapState& persistentTypeMap(ide::debug::debugSession_interface* session);

// The initialised type map when there is one, else a fresh one over the session for one call.
class typeMapForCall {
public:
  explicit typeMapForCall(ide::debug::debugSession_interface* session);
  typeMap& types() { return state->types; }
  debugSession& host() { return state->host; }

private:
  std::unique_ptr<typeMapState> transient;
  typeMapState* state;
};

} // namespace cvx::debug
