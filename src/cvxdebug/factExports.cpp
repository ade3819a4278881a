// Fact addresses asked without an object.
#include "cvxdebug/debugExports.h"

namespace cvx::debug::exports {

// Facts are always reached through their object (dbg_GetFactAddressAZ2); this form has none.
std::uint32_t CVX_DEBUG_CALL dbg_GetFactAddressAZ(session, factInformation, void*) {
  return 0;
}

} // namespace cvx::debug::exports
