// Reads the settings of settings.h from the environment.
#include "platform/settings.h"

#include <cstdlib>

namespace cvx::platform {

std::uint32_t readExceptionLogLevel() {
  const char* text = std::getenv("ExceptionLog");
  if (!text || !*text) return 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 0);
  if (*end != '\0') return 0;
  return static_cast<std::uint32_t>(value);
}

} // namespace cvx::platform
