// The groups of kernel32 services the loader binds for images, each a table of standard names and
// addresses (stdcall functions with the system's signatures); systemImports.cpp looks names up in
// them all.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace cvx::exec {

struct systemService {
  const char* name;
  const void* address;
  std::uint32_t argumentBytes; // what the service pops (stdcall): its decoration is _name@bytes
};

// The bytes a stdcall function pops: each argument takes whole 4-byte slots.
template <typename F> struct stdcallArgumentBytes;
template <typename R, typename... A> struct stdcallArgumentBytes<R(__attribute__((stdcall))*)(A...)> {
  static constexpr std::uint32_t value = (0u + ... + static_cast<std::uint32_t>((sizeof(A) + 3) / 4 * 4));
};
// The table entry of `service`, a stdcall function, under `name`. A macro: written out in place, the
// entry is constant data, where a call of a function that converts the address would be run (under
// a guard) when the table is first used.
#define CVX_SERVICE_ENTRY(service, name)                                                                     \
  ::cvx::exec::systemService {                                                                               \
    name, reinterpret_cast<const void*>(&service),                                                           \
        ::cvx::exec::stdcallArgumentBytes<decltype(&service)>::value                                         \
  }

// Standard handles, console reads and writes, console modes and code pages.
std::span<const systemService> consoleServices();
// Files: opening, reading, writing, positions, sizes, flushing, deleting, closing any handle.
std::span<const systemService> fileServices();
// Ending the process, the command line, the last error.
std::span<const systemService> processServices();
// Starting threads, waiting for them, their exit codes.
std::span<const systemService> threadServices();
// Loading the program's DLLs, their exports by name, freeing them.
std::span<const systemService> moduleServices();

} // namespace cvx::exec
