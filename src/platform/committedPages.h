// Whole pages of memory for arenas, standing in for VirtualAlloc with MEM_COMMIT: zeroed, readable
// and writable at once, but nothing is faulted in ahead: the system provides each page when it is
// first touched, so memory that is never touched costs neither memory nor the time of clearing it.
#pragma once

#include <cstddef>

namespace cvx::platform {

// `bytes` (a multiple of the page size) of zeroed, readable and writable memory; nullptr when the
// system cannot map it.
void* commitPages(std::size_t bytes);

// The size of a large page, and `bytes` (a multiple of it) of committed memory aligned to it,
// which the system is asked to back with large pages as it is touched (fewer address-translation
// misses and page faults for arenas that are filled and walked by the hundreds of megabytes);
// nullptr when the system cannot map it. Returned with releasePages.
constexpr std::size_t largePageSize = std::size_t{2} << 20;
void* commitLargePages(std::size_t bytes);

// Maps `bytes` of anonymous memory starting at a multiple of the large page size, with the
// protection and flags as mmap takes them: one large page more is mapped and the parts before
// and after the aligned block are given back. nullptr when the system cannot map it.
void* mapAlignedToLargePage(std::size_t bytes, int protection, int flags);

// Asks the system to back the whole large pages inside [address, address + bytes) with large
// pages when they are first touched: for large memory from the general heap that is about to be
// filled from start to end (a decoded text, a file's bytes), where one fault per small page costs
// more than the filling. A hint: the memory is good whatever the system does.
void offerLargePages(void* address, std::size_t bytes);

// Gives the memory of the whole pages inside [address, address + bytes) back to the system while
// they stay mapped: for memory that is read no more but belongs to a larger block still in use.
// Touched again, such a page reads as zeros.
void discardPages(void* address, std::size_t bytes);

// Returns pages that commitPages or commitLargePages gave (the same address and size).
void releasePages(void* address, std::size_t bytes);

// The size of a page.
std::size_t pageSize();

} // namespace cvx::platform
