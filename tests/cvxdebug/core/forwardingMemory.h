// Raw memory that hands every transfer to another one (a test's image, read in place); tests
// derive from it to change one transfer.
#pragma once

#include "cvxdebug/core/rawMemory.h"

namespace cvx::debug::testing {

class forwardingMemory : public RawMemory {
public:
  explicit forwardingMemory(RawMemory& inner) : inner(inner) {}
  transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    return inner.rawRead(address, out, count);
  }
  transferStatus rawWrite(std::uint32_t address, const std::uint8_t* in, std::size_t count) override {
    return inner.rawWrite(address, in, count);
  }
  std::uint32_t readableLength(std::uint32_t address, std::uint32_t count) override {
    return inner.readableLength(address, count);
  }
  std::uint32_t lastOsError() override { return inner.lastOsError(); }
  void recordOsError() override { inner.recordOsError(); }

private:
  RawMemory& inner;
};

} // namespace cvx::debug::testing
