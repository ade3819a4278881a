// Another process's memory over Linux: process_vm_readv and process_vm_writev transfer it, and
// /proc/PID/maps tells its regions. A transfer stops at the first byte that cannot be moved.
#include "platform/processMemory.h"

#include "platform/memoryMaps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace cvx::platform {

// Reads and writes share one routine that takes the direction as a flag and reports bytes moved
// plus an errno value. The kernel does the copying; where it lacks those calls and the target is
// the caller itself, memcpy does it instead, guided by the region query. A handle is just a
// process identifier, so it can be compared with this function's result and cast to pid_t.
std::uintptr_t currentProcessHandle() {
  return static_cast<std::uintptr_t>(getpid());
}

namespace {

// Compares by subtraction because address + count could wrap. With 32-bit pointers, address
// 0xFFFFFFF0 leaves 15, so a count of 16 is refused.
bool addressFits(std::uint64_t address, std::size_t count) {
  return address <= UINTPTR_MAX && count <= UINTPTR_MAX - address;
}

// The calling process's own memory, copied as far as its regions allow.
memoryTransfer ownTransfer(std::uint64_t address, void* local, std::size_t count, bool reading) {
  std::size_t done = 0;
  while (done < count) {
    std::optional<memoryRegion> region = queryProcessMemory(currentProcessHandle(), address + done);
    // The protection is checked before touching the bytes, since memcpy on such a page would raise
    // a signal instead of returning an error.
    if (!region || !(reading ? region->readable : region->writable)) break;
    // Stops at the region's end, as the next region may be protected differently: in a region
    // ending at 0x3000, 0x300 bytes from 0x2F00 give a chunk of 0x100, and the next round looks up
    // 0x3000.
    std::size_t chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(region->base + region->size - (address + done), count - done));
    auto* there = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address + done));
    auto* here = static_cast<std::uint8_t*>(local) + done;
    reading ? std::memcpy(here, there, chunk) : std::memcpy(there, here, chunk);
    done += chunk;
  }
  // Only a copy that moved nothing is an error; a partial one returns its shorter count with error
  // 0.
  if (done == 0) return {0, EFAULT};
  return {done, 0};
}

memoryTransfer transfer(std::uintptr_t process, std::uint64_t address, void* local, std::size_t count,
                        bool reading) {
  if (count == 0) return {};
  if (!addressFits(address, count)) return {0, EFAULT};
  iovec here{local, count};
  iovec there{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), count};
  ssize_t moved = reading ? process_vm_readv(static_cast<pid_t>(process), &here, 1, &there, 1, 0)
                          : process_vm_writev(static_cast<pid_t>(process), &here, 1, &there, 1, 0);
  // Only a missing system call leads to the fallback; other failures, such as a refused
  // permission, are reported as they are.
  if (moved < 0 && errno == ENOSYS && process == currentProcessHandle())
    return ownTransfer(address, local, count, reading);
  if (moved < 0) return {0, static_cast<std::uint32_t>(errno)};
  return {static_cast<std::size_t>(moved), 0};
}

} // namespace

memoryTransfer readProcessMemory(std::uintptr_t process, std::uint64_t address, void* out,
                                 std::size_t count) {
  return transfer(process, address, out, count, true);
}

memoryTransfer writeProcessMemory(std::uintptr_t process, std::uint64_t address, const void* in,
                                  std::size_t count) {
  // The cast only satisfies iovec's non-const pointer: when writing, the local buffer is just
  // read.
  return transfer(process, address, const_cast<void*>(in), count, false);
}

std::optional<memoryRegion> queryProcessMemory(std::uintptr_t process, std::uint64_t address) {
  std::optional<mappedRegion> region = findMappedRegion(static_cast<std::uint32_t>(process), address);
  if (!region) return {};
  return memoryRegion{region->start, region->end - region->start, region->readable, region->writable};
}

} // namespace cvx::platform
