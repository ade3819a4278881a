// The resource tools' exports by decorated name, for the program loader: stdcall ("YG")
// functions of the namespace CvxResource.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::rtool {

struct ResourceExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const ResourceExport* resourceExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findResourceExport(std::string_view decoratedName);

} // namespace cvx::rtool
