// The validator the probe's text forms give the run time's term reader: an address is readable
// when it lies inside the probe's own term arena, and a type descriptor is one the form built.
#pragma once

#include "runtimeCore/termArena.h"
#include "runtimeCore/termValidator.h"

#include <set>

namespace cvx::gui::probe {

class arenaTermValidator final : public runtime::TermValidator {
public:
  explicit arenaTermValidator(const runtime::TermArena& arena) : arena_(arena) {}
  bool readable(runtime::TermAddress address, std::uint32_t bytes) const override {
    return arena_.contains(address, bytes);
  }
  bool isTypeDescriptor(runtime::TermAddress descriptor) const override {
    return descriptors.count(descriptor) != 0;
  }
  bool isObject(runtime::TermAddress) const override { return false; }
  bool isCode(runtime::TermAddress) const override { return false; }
  std::set<runtime::TermAddress> descriptors;

private:
  const runtime::TermArena& arena_;
};

} // namespace cvx::gui::probe
