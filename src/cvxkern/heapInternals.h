// Kernel-private heap services: allocation that reports failure instead of raising (for the error
// machinery itself), and the collector's start at load.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::kernel::detail {

// Allocates ordinary or atomic memory in the given profile context; null when the collector has
// none.
void* tryAllocate(std::size_t size, bool atomic, std::uint32_t context);

// Registers the calling thread with the collector unless it is registered.
void registerWithCollector();

// Unregisters the calling thread from the collector when it is registered.
void forgetCurrentThread();

// Starts the collector (once) and registers the kernel's own root section.
void startCollector();

// The collector's settings for a program, before it starts (the calling thread's block, when it
// has one, gives the main stack's base).
void chooseCollectorSettings();

} // namespace cvx::kernel::detail
