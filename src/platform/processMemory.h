// Reading and writing another process's memory, and asking which of its memory is readable:
// what a debugger needs of the process it debugs. A process handle here is the process's
// identifier; currentProcessHandle names the calling process (tests read their own memory). Where
// the system cannot transfer between processes (an emulator), the calling process's own memory
// is still transferred, region by region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace cvx::platform {

std::uintptr_t currentProcessHandle();

// Bytes transferred and, when the transfer failed outright, the system error (else 0).
struct memoryTransfer {
  std::size_t transferred = 0;
  std::uint32_t error = 0;
};
memoryTransfer readProcessMemory(std::uintptr_t process, std::uint64_t address, void* out, std::size_t count);
memoryTransfer writeProcessMemory(std::uintptr_t process, std::uint64_t address, const void* in,
                                  std::size_t count);

// The mapped region of the process that holds address: its extent and whether it is readable.
struct memoryRegion {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  bool readable = false;
  bool writable = false;
};
// Nothing when address lies in no mapped region (or the process cannot be asked).
std::optional<memoryRegion> queryProcessMemory(std::uintptr_t process, std::uint64_t address);

} // namespace cvx::platform
