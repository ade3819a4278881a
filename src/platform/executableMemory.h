// Whether code can run at an address, standing in for the page-protection query behind
// IsBadCodePtr. Used before calling through a pointer that a program handed over (hooks,
// finalisers) and by the pointer tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

// True when the page holding `address` is executable: a loadable segment of a loaded module
// marked executable, or pages made executable through protectPages (and not made otherwise since).
// Thread-safe; no system call for code of loaded modules.
bool isExecutable(const void* address);

// Records that the pages covering [address, address + size) now are (or are no longer)
// executable. protectPages calls it; other code that maps code itself calls it too.
void notePagesExecutable(const void* address, std::size_t size, bool executable);

} // namespace cvx::platform
