// The diagnostics of each phase held apart while the compiler runs its later phases one class
// implementation at a time, and shown afterwards phase by phase, as the run over the whole file
// would have recorded them.
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/phaseTable.h"

#include <map>
#include <optional>
#include <vector>

namespace cvx::compiler {

class phaseMessages {
public:
  // The diagnostics completed from now on belong to `phase` (the first call begins the holding).
  void hold(PhaseNumber phase);
  // Forgets those of the phases after `phase`, their errors taken back out of the count.
  void dropAfter(PhaseNumber phase);
  // Shows what is held, phase after phase, and ends the holding; the highest severity becomes
  // that of before the holding and of what was shown.
  void show();
  bool holding() const { return severityBefore_.has_value(); }

private:
  std::map<PhaseNumber, std::vector<message::msg>> held_;
  std::optional<message::severity> severityBefore_;
  PhaseNumber current_ = 0;
};

} // namespace cvx::compiler
