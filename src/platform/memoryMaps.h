// The mapped regions of a process as its maps file (/proc/PID/maps) lists them: the region that
// holds an address, with its protection and the end of the region before it. Read with plain
// reads and parsed by hand, without stdio: a program asks this at start-up, where every routine
// run for the first time costs (under emulation, much more than the reading).
#pragma once

#include <cstdint>
#include <optional>

namespace cvx::platform {

struct mappedRegion {
  std::uint64_t start = 0, end = 0;
  bool readable = false, writable = false;
  std::uint64_t previousEnd = 0; // the end of the region listed before it (0 for the first)
};

// The region of process `process` (0: the calling process) that holds `address`; nothing when
// none does or the maps cannot be read.
std::optional<mappedRegion> findMappedRegion(std::uint32_t process, std::uint64_t address);

} // namespace cvx::platform
