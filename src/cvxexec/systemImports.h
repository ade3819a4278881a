// The services of the system's kernel32.dll that an image may import here, by their standard names
// and with the system's calling convention (stdcall) and results: console and standard handles,
// files, the command line, the last error, ending the process, and threads (through the platform
// layer's threads, so that each started thread gets its thread block and thread-local storage).
// Their handles share one table (handleTable.h).
#pragma once

#include <string>
#include <string_view>

namespace cvx::exec {

// The address bound for kernel32.dll!`name`, or null when it is not one of them.
const void* findSystemImport(std::string_view name);
// The module-definition file of kernel32's import library: "LIBRARY kernel32", then each service
// as `name=_name@bytes`, the decoration of a stdcall function that pops `bytes`.
std::string kernel32Definition();

} // namespace cvx::exec
