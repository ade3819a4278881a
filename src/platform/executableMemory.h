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

// Records that the pages covering [address, address + size) now have `protection` (the values of
// memoryProtection.h), or with 0 forgets them (released, or mapped afresh). protectPages calls it.
void notePagesProtection(const void* address, std::size_t size, std::uint32_t protection);

// The protection recorded for the page holding `address`, or 0 when none is (then only the
// system knows it). Thread-safe, no system call.
std::uint32_t recordedProtection(const void* address);

} // namespace cvx::platform
