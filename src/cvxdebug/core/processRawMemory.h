// The raw transfers of a memory provider over the debugged process named by its handle, through
// the platform's process-memory service.
#pragma once

#include "cvxdebug/core/rawMemory.h"

#include <cstdint>

namespace cvx::debug {

class processRawMemory : public RawMemory {
public:
  explicit processRawMemory(std::uintptr_t process) : process(process) {}

  transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) override;
  transferStatus rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) override;
  // Sums the readable regions from address on, region by region, up to count bytes.
  std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) override;
  std::uint32_t lastOsError() override { return osError; }
  void recordOsError() override;

private:
  std::uintptr_t process;
  std::uint32_t osError = 0;
};

} // namespace cvx::debug
