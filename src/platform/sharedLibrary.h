// Shared objects opened while the process runs: a program loader opens a library of the system
// only when an image imports from it.
#pragma once

#include <string>
#include <string_view>

namespace cvx::platform {

// The library at `path` (a file name alone is looked for along the library search path), or null
// with the system's reason in `reason`. Opening a library again gives the same handle.
void* openSharedLibrary(const std::string& path, std::string& reason);
// The address of a symbol of the library (by its linkage name), or null.
void* sharedLibrarySymbol(void* library, const char* symbol);

} // namespace cvx::platform
