// The groups of kernel32 services the loader binds for images, each a table of standard names and
// addresses (stdcall functions with the system's signatures); systemImports.cpp looks names up in
// them all.
#pragma once

#include <span>
#include <string_view>

namespace cvx::exec {

struct systemService {
  std::string_view name;
  const void* address;
};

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
