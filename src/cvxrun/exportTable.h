// The run time's exports by decorated name, for the program loader: generated code, the start-up
// object and the other libraries bind every run-time routine by the name that states its calling
// convention ("YG" stdcall, "YA" cdecl or the compiled-predicate convention).
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::runtime {

struct RunTimeExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const RunTimeExport* runTimeExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findRunTimeExport(std::string_view decoratedName);

} // namespace cvx::runtime
