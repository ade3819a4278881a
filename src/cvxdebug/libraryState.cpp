// The library's type map (see libraryState.h).
#include "cvxdebug/libraryState.h"

namespace cvx::debug {

namespace {
// Keeps at most one lasting type map for the library, and lends it to calls or gives them a
// temporary one. Stamps number the maps from 1 and, after 65535, start again at 1.
std::uint16_t nextStamp() {
  static std::uint16_t last = 0;
  if (++last == 0) ++last; // 0 marks a proxy without a local reference
  return last;
}
} // namespace

// The host must be built before types, which takes both it and its provider; the declaration order
// in the class ensures this.
typeMapState::typeMapState(ide::debug::debugSession_interface* session)
    : host(session), types(host, *host.provider()), stamp(nextStamp()) {}

std::unique_ptr<typeMapState>& currentTypeMap() {
  static std::unique_ptr<typeMapState> state;
  return state;
}

typeMapState& persistentTypeMap(ide::debug::debugSession_interface* session) {
  if (!currentTypeMap()) currentTypeMap() = std::make_unique<typeMapState>(session);
  return *currentTypeMap();
}

typeMapForCall::typeMapForCall(ide::debug::debugSession_interface* session) {
  // The lasting map takes precedence, and the session argument is then unused.
  if (currentTypeMap()) {
    state = currentTypeMap().get();
  } else {
    transient = std::make_unique<typeMapState>(session);
    state = transient.get();
  }
}

} // namespace cvx::debug
