// The raw transfers of a debugged process's memory: what a memory provider stands on. A process
// provider implements them over the operating system, tests and cvxdbgtool over a sparse image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::debug {

// Outcome of one raw transfer, in the memory provider's status values.
enum class transferStatus : std::uint32_t { complete = 0, incomplete = 1, failed = 2, nothingReadable = 3 };

class RawMemory {
public:
  virtual ~RawMemory() = default;
  // Copies count bytes at address into out; bytes that could not be read are left as they were.
  virtual transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) = 0;
  virtual transferStatus rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) = 0;
  // How many of the count bytes from address lie in readable memory, counted from address.
  virtual std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) = 0;
  // The error code of the most recent failed transfer (0 when none failed).
  virtual std::uint32_t lastOsError() = 0;
  // Records the calling thread's last system error as the provider's last OS error.
  virtual void recordOsError() = 0;
};

} // namespace cvx::debug
