// Whole pages of memory that are committed when they are handed out, standing in for
// VirtualAlloc with MEM_COMMIT: the system provides every page at once instead of one fault per
// page on first touch. Arenas that fill their blocks completely take their blocks from here.
#pragma once

#include <cstddef>

namespace cvx::platform {

// `bytes` (a multiple of the page size) of zeroed, readable and writable memory, every page
// already present; nullptr when the system has no memory for it.
void* commitPages(std::size_t bytes);

// The size of a large page, and `bytes` (a multiple of it) of committed memory aligned to it,
// which the system is asked to back with large pages (fewer address-translation misses for
// arenas that are filled and walked by the hundreds of megabytes); nullptr when the system has
// no memory for it. Returned with releasePages.
constexpr std::size_t largePageSize = std::size_t{2} << 20;
void* commitLargePages(std::size_t bytes);

// Maps `bytes` of anonymous memory starting at a multiple of the large page size, with the
// protection and flags as mmap takes them: one large page more is mapped and the parts before
// and after the aligned block are given back. nullptr when the system cannot map it.
void* mapAlignedToLargePage(std::size_t bytes, int protection, int flags);

// Makes the whole pages inside [address, address + bytes) present and writable in one request:
// for memory from the general heap that is about to be filled from start to end (a decoded
// text, a file's bytes), where one fault per page on first touch costs more than the filling.
// Large blocks are also offered large pages. A hint: the memory is good whatever the system does.
void commitRange(void* address, std::size_t bytes);

// Returns pages that commitPages or commitLargePages gave (the same address and size).
void releasePages(void* address, std::size_t bytes);

// The size of a page.
std::size_t pageSize();

} // namespace cvx::platform
