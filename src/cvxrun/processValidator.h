// The validator of words from outside input in the running process: readable memory by a
// guarded touch, type descriptors from the module list's descriptor index, objects inside a
// collected-heap block that pass the validity test, code in executable segments.
#pragma once

#include "runtimeCore/termValidator.h"

namespace cvx::runtime {

class ProcessValidator final : public TermValidator {
public:
  bool readable(TermAddress address, std::uint32_t bytes) const override;
  bool isTypeDescriptor(TermAddress descriptor) const override;
  bool isObject(TermAddress reference) const override;
  bool isCode(TermAddress address) const override;
  TermAddress interfaceOf(TermAddress object, TermAddress interfaceDescriptor) const override;
};

} // namespace cvx::runtime
