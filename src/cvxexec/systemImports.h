// The few services of the system's kernel32.dll that an image may import here: ending the
// process and starting, waiting for and closing threads (through the platform layer's threads, so
// that each started thread gets its thread block and thread-local storage).
#pragma once

#include <string_view>

namespace cvx::exec {

// The address bound for kernel32.dll!`name`, or null when it is not one of them.
const void* findSystemImport(std::string_view name);

} // namespace cvx::exec
