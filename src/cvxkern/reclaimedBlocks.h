// Kernel-private: while a memory profile is open, every block whose allocation was recorded is
// watched through a long weak link, so that the collector's reclamation of it is written as a free
// record, as an explicit release is. Programs that do not profile pay nothing: the heap calls these
// only while profiling is on.
#pragma once

#include <cstdint>

namespace cvx::kernel::detail {

// Writes the allocation record of a new block and watches it. Frees of watched blocks that the
// collector reclaimed meanwhile are written first, so that a reused address is freed before it is
// allocated again.
void recordAllocation(const void* block, std::uint32_t size);

// Writes the free record of a block that is released explicitly, and stops watching it.
void recordRelease(const void* block);

// Writes the free records of watched blocks that the collector reclaimed since the last look.
void reportReclaimedBlocks();

// Stops watching every block (the profile ends or starts anew).
void forgetProfiledBlocks();

} // namespace cvx::kernel::detail
