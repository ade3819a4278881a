// Implements protectPages over mprotect. The previous protection is the one recorded when it was
// set through protectPages; for other pages it is read from /proc/self/maps, except its execute
// bit, which comes from isExecutable (the emulator's list loses it).
#include "platform/memoryProtection.h"

#include "platform/executableMemory.h"
#include "platform/memoryMaps.h"

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

namespace cvx::platform {
namespace {

int toPosix(std::uint32_t protection) {
  switch (protection) {
  case 0x02:
    return PROT_READ;
  case 0x04:
    return PROT_READ | PROT_WRITE;
  case 0x10:
    return PROT_EXEC;
  case 0x20:
    return PROT_READ | PROT_EXEC;
  case 0x40:
    return PROT_READ | PROT_WRITE | PROT_EXEC;
  default:
    return PROT_NONE;
  }
}

std::uint32_t fromFlags(bool r, bool w, bool x) {
  if (x) return w ? 0x40 : (r ? 0x20 : 0x10);
  if (w) return 0x04;
  return r ? 0x02 : 0x01;
}

std::uint32_t currentProtection(std::uintptr_t address) {
  if (std::uint32_t recorded = recordedProtection(reinterpret_cast<void*>(address))) return recorded;
  std::optional<mappedRegion> region = findMappedRegion(0, address);
  if (!region) return 0x01;
  return fromFlags(region->readable, region->writable, isExecutable(reinterpret_cast<void*>(address)));
}

} // namespace

bool protectPages(void* address, std::size_t size, std::uint32_t protection, std::uint32_t* previous) {
  auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto start = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(address) + size + page - 1) & ~(page - 1);
  if (previous) *previous = currentProtection(start);
  int posix = toPosix(protection);
  if (mprotect(reinterpret_cast<void*>(start), end - start, posix) != 0) return false;
  notePagesProtection(reinterpret_cast<void*>(start), end - start,
                      fromFlags(posix & PROT_READ, posix & PROT_WRITE, posix & PROT_EXEC));
  return true;
}

} // namespace cvx::platform
