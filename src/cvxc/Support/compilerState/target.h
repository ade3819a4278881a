// The target machine: the sizes and offsets of run-time data that type layout and code generation
// rely on, chosen by the MACHINE option. Host code takes every target size from here, never from
// the host's sizeof.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"

#include <cstdint>
#include <string>

namespace cvx::compiler {

class target {
public:
  // The 32-bit target.
  static target _new_default();
  // The target that the options' MACHINE setting asks for: x86 gives 32 bits, x64 64 bits.
  static target _new(const compilerOptions& options);

  basicTypes::size getCharacterSizeInBytes() const { return 2; }
  basicTypes::size getStackElementSizeInBytes() const { return 4; }
  basicTypes::size getBinaryHeaderSizeInBytes() const { return 4; }
  basicTypes::size addressSizeInBytes() const { return addressSize_; }
  basicTypes::offset addressSizeInBytes_asOffset() const {
    return static_cast<basicTypes::offset>(addressSize_);
  }
  std::uint32_t platformBits() const { return platformBits_; }
  const std::u16string& platformName() const { return platformName_; }
  basicTypes::size functorSizeInBytes() const { return addressSize_; }
  basicTypes::size backTrackRecordSizeInBytes() const { return backTrackRecordSize_; }
  basicTypes::size sehRecordSizeInBytes() const { return sehRecordSize_; }
  basicTypes::size predicateValue_objectFieldOffset() const { return addressSize_; }
  basicTypes::size factDbValue_objectFieldOffset() const { return addressSize_; }
  // A list cell: the functor word, then the head, then the tail.
  basicTypes::offset list_termFieldOffset() const {
    return static_cast<basicTypes::offset>(functorSizeInBytes());
  }
  basicTypes::offset list_nextFieldOffset() const {
    return list_termFieldOffset() + addressSizeInBytes_asOffset();
  }
  bool isNativeIntegerSameAsInteger() const { return nativeIntegerIsInteger_; }

private:
  target(basicTypes::size addressSize, std::uint32_t platformBits, std::u16string platformName,
         basicTypes::size backTrackRecordSize, basicTypes::size sehRecordSize, bool nativeIntegerIsInteger);

  basicTypes::size addressSize_;
  std::uint32_t platformBits_;
  std::u16string platformName_;
  basicTypes::size backTrackRecordSize_;
  basicTypes::size sehRecordSize_;
  bool nativeIntegerIsInteger_;
};

} // namespace cvx::compiler
