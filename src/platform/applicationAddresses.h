// The bounds of the addresses that a program's code and data can have, standing in for the
// lowest and highest application addresses that GetSystemInfo reports. The first and the last
// 64 KB of the address space are never handed to the program.
#pragma once

#include <cstdint>

namespace cvx::platform {

struct AddressRange {
  std::uintptr_t lowest;
  std::uintptr_t highest;
};

AddressRange applicationAddressRange();

} // namespace cvx::platform
