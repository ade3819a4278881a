// Settings that the original platform keeps in the registry. Here each value comes from an
// environment variable named after the registry value; a missing or unreadable value reads as 0.
//
//   ExceptionLog  level of the kernel's exception log "cvxkernExceptions.log" (decimal, or
//                 hexadecimal with 0x); read once when the kernel starts. 0 means no logging.
#pragma once

#include <cstdint>

namespace cvx::platform {

std::uint32_t readExceptionLogLevel();

// Whether the environment variable `name` reads "1": switches of the tools' own, such as the
// compiler's self-check.
bool switchIsOn(const char* name);

} // namespace cvx::platform
