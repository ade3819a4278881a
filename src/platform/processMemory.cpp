// Another process's memory over Linux: process_vm_readv and process_vm_writev transfer it, and
// /proc/PID/maps tells its regions. A transfer stops at the first byte that cannot be moved.
#include "platform/processMemory.h"

#include <cerrno>
#include <cstdio>
#include <sys/uio.h>
#include <unistd.h>

namespace cvx::platform {

std::uintptr_t currentProcessHandle() {
  return static_cast<std::uintptr_t>(getpid());
}

namespace {

bool addressFits(std::uint64_t address, std::size_t count) {
  return address <= UINTPTR_MAX && count <= UINTPTR_MAX - address;
}

memoryTransfer transfer(std::uintptr_t process, std::uint64_t address, void* local, std::size_t count,
                        bool reading) {
  if (count == 0) return {};
  if (!addressFits(address, count)) return {0, EFAULT};
  iovec here{local, count};
  iovec there{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), count};
  ssize_t moved = reading ? process_vm_readv(static_cast<pid_t>(process), &here, 1, &there, 1, 0)
                          : process_vm_writev(static_cast<pid_t>(process), &here, 1, &there, 1, 0);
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
  return transfer(process, address, const_cast<void*>(in), count, false);
}

std::optional<memoryRegion> queryProcessMemory(std::uintptr_t process, std::uint64_t address) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lu/maps", static_cast<unsigned long>(process));
  FILE* maps = std::fopen(path, "r");
  if (!maps) return {};
  std::optional<memoryRegion> found;
  char line[512];
  while (!found && std::fgets(line, sizeof line, maps)) {
    unsigned long long start = 0, end = 0;
    char permissions[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &start, &end, permissions) != 3) continue;
    if (address >= start && address < end) found = memoryRegion{start, end - start, permissions[0] == 'r'};
  }
  std::fclose(maps);
  return found;
}

} // namespace cvx::platform
