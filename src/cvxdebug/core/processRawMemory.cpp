// Raw transfers over the platform's process-memory service (see processRawMemory.h).
#include "cvxdebug/core/processRawMemory.h"

#include "platform/processMemory.h"
#include "platform/processServices.h"

#include <algorithm>

namespace cvx::debug {

// Carries out raw reads and writes on the debugged process and remembers the system error of the
// latest failed one. Each transfer passes its result through statusOf, which puts the error back
// as the thread's last system error, and recordOsError then picks it up from there, so that order
// matters. Complete and incomplete transfers leave the remembered error as it was.
void processRawMemory::recordOsError() {
  osError = platform::lastSystemError();
}

namespace {
transferStatus statusOf(const platform::memoryTransfer& done, std::size_t count) {
  if (done.error) {
    platform::setLastSystemError(done.error);
    return transferStatus::failed;
  }
  return done.transferred == count ? transferStatus::complete : transferStatus::incomplete;
}
} // namespace

transferStatus processRawMemory::rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) {
  transferStatus status = statusOf(platform::readProcessMemory(process, address, out, count), count);
  if (status == transferStatus::failed) recordOsError();
  return status;
}

transferStatus processRawMemory::rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) {
  transferStatus status = statusOf(platform::writeProcessMemory(process, address, in, count), count);
  if (status == transferStatus::failed) recordOsError();
  return status;
}

std::uint32_t processRawMemory::readableLength(std::uint32_t address, std::uint32_t count) {
  std::uint64_t total = 0, at = address;
  while (count > 0) {
    // Every query starts where the previous region ended, so the sum stops at the first gap or
    // unreadable region. With a region at 0x1000 of size 0x3000, address 0x2000 and count 0x5000,
    // the first chunk is 0x2000 bytes. The 64-bit position can pass 4 GB without wrapping to 0.
    std::optional<platform::memoryRegion> region = platform::queryProcessMemory(process, at);
    if (!region || !region->readable) break;
    std::uint64_t chunk = std::min<std::uint64_t>(region->base + region->size - at, count);
    total += chunk;
    count -= static_cast<std::uint32_t>(chunk);
    at += chunk;
  }
  return static_cast<std::uint32_t>(total);
}

} // namespace cvx::debug
