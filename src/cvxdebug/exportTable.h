// The debugger library's exports by decorated name, for the program loader: stdcall ("YG")
// functions in the global namespace and in Roz7iruzezu, the environment's objects as classes of
// ide::debug.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::debug {

struct DebugExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const DebugExport* debugExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findDebugExport(std::string_view decoratedName);

} // namespace cvx::debug
