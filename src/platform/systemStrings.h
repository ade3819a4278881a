// Stand-in for the platform's length-prefixed system strings (BSTR): a pointer to UTF-16 units
// preceded by a 32-bit byte count and followed by a terminating 0 unit. The units may include 0.
#pragma once

#include <cstdint>

namespace cvx::platform {

using SystemString = char16_t*;

// A new system string of `units` units copied from `text` (zero-filled when text is null).
SystemString allocSystemString(const char16_t* text, std::uint32_t units);
// The number of units; 0 for a null string.
std::uint32_t systemStringLength(const char16_t* string);
void freeSystemString(SystemString string);

} // namespace cvx::platform
