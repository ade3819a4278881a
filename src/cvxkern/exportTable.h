// The kernel's exports by decorated name, for the program loader: generated code and the other
// libraries bind every kernel routine by the name that states its calling convention ("YG"
// stdcall, "YA" cdecl).
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::kernel {

struct KernelExport {
  const char* decoratedName;
  const void* address;
};

// The whole table, sorted by decorated name (byte order).
const KernelExport* kernelExports(std::uint32_t* count);
// The address exported under the decorated name, or null.
const void* findKernelExport(std::string_view decoratedName);

} // namespace cvx::kernel
