// Counts the bytes of the global heap that the benchmark program has in use, and the most it has
// had since the last reset. Linking heapCounter.cpp replaces the program's global operator new
// and delete; the counts include the allocator's rounding of each block.
#pragma once

#include <cstddef>

namespace cvx::bench {

std::size_t heapInUse();
std::size_t heapPeak();
// Makes the peak the bytes in use now.
void resetHeapPeak();

} // namespace cvx::bench
