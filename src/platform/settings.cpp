// Reads the settings of settings.h from the environment.
#include "platform/settings.h"

#include <cstdlib>
#include <string_view>

namespace cvx::platform {

// Looks settings up in the environment at each call, parsing a number for the level and comparing
// exactly for switches.
std::uint32_t readExceptionLogLevel() {
  const char* text = std::getenv("ExceptionLog");
  if (!text || !*text) return 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 0);
  // Trailing characters void the whole value: "12x" gives 0, not 12.
  if (*end != '\0') return 0;
  return static_cast<std::uint32_t>(value);
}

bool switchIsOn(const char* name) {
  const char* text = std::getenv(name);
  return text && std::string_view(text) == "1";
}

} // namespace cvx::platform
