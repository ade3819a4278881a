// The two target descriptions (see target.h). On 64 bits the machine-stack record sizes follow
// from the address size: a back-track record is three addresses and 8 bytes, a structured-exception
// record four addresses and 4 bytes.

#include "cvxc/Support/compilerState/target.h"

namespace cvx::compiler {

target::target(basicTypes::size addressSize, std::uint32_t platformBits, std::u16string platformName,
               basicTypes::size backTrackRecordSize, basicTypes::size sehRecordSize,
               bool nativeIntegerIsInteger)
    : addressSize_(addressSize), platformBits_(platformBits), platformName_(std::move(platformName)),
      backTrackRecordSize_(backTrackRecordSize), sehRecordSize_(sehRecordSize),
      nativeIntegerIsInteger_(nativeIntegerIsInteger) {}

target target::_new_default() {
  return target(4, 32, u"Windows 32bits", 20, 20, true);
}

target target::_new(const compilerOptions& options) {
  if (options.targetMachine() == targetMachineType::machine_x86) return _new_default();
  constexpr basicTypes::size addressSize = 8;
  return target(addressSize, 64, u"Windows 64bits", 3 * addressSize + 8, 4 * addressSize + 4, false);
}

} // namespace cvx::compiler
