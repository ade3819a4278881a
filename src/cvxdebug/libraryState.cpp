// The library's type map (see libraryState.h).
#include "cvxdebug/libraryState.h"

namespace cvx::debug {

std::unique_ptr<typeMapState>& currentTypeMap() {
  static std::unique_ptr<typeMapState> state;
  return state;
}

typeMapForCall::typeMapForCall(ide::debug::debugSession_interface* session) {
  if (currentTypeMap()) {
    state = currentTypeMap().get();
  } else {
    transient = std::make_unique<typeMapState>(session);
    state = transient.get();
  }
}

} // namespace cvx::debug
