// System strings on the C heap: [byte count][units...][0].
#include "systemStrings.h"

#include <cstdlib>
#include <cstring>

namespace cvx::platform {

// Callers hold a pointer to the first unit, four bytes into a heap block, so measuring and freeing
// both step back over the byte count; a failed allocation gives null.
SystemString allocSystemString(const char16_t* text, std::uint32_t units) {
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, 4 + std::size_t{units} * 2 + 2));
  if (!block) return nullptr;
  const std::uint32_t bytes = units * 2;
  std::memcpy(block, &bytes, 4);
  auto* string = reinterpret_cast<char16_t*>(block + 4);
  if (text && units) std::memcpy(string, text, std::size_t{units} * 2);
  return string;
}

std::uint32_t systemStringLength(const char16_t* string) {
  if (!string) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const std::uint8_t*>(string) - 4, 4);
  return bytes / 2;
}

void freeSystemString(SystemString string) {
  // Releasing null does nothing; anything else must have come from allocSystemString.
  if (string) std::free(reinterpret_cast<std::uint8_t*>(string) - 4);
}

} // namespace cvx::platform
