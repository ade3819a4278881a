// Implements applicationAddresses.h: the bounds follow from the width of a pointer.
#include "applicationAddresses.h"

#include <limits>

namespace cvx::platform {

AddressRange applicationAddressRange() {
  constexpr std::uintptr_t reserved = 0x10000;
  return {reserved, std::numeric_limits<std::uintptr_t>::max() - reserved};
}

} // namespace cvx::platform
