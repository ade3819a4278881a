// The diagnostics of each phase held apart while the compiler runs its later phases one class
// implementation at a time, and shown afterwards phase by phase, as the run over the whole file
// would have recorded them.
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/compiler/phaseTable.h"

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler {

class phaseMessages {
public:
  // The diagnostics completed from now on belong to `phase`, to its part `part` (the first call
  // begins the holding). The parts of a phase come out in their order.
  void hold(PhaseNumber phase, std::size_t part = 0);
  // Forgets those of the phases after `phase`, their errors taken back out of the count.
  void dropAfter(PhaseNumber phase);
  // Shows what is held, phase after phase, and ends the holding; the highest severity becomes
  // that of before the holding and of what was shown.
  void show();
  bool holding() const { return severityBefore_.has_value(); }

private:
  using phasePart = std::pair<PhaseNumber, std::size_t>;
  std::map<phasePart, std::vector<message::msg>> held_;
  std::optional<message::severity> severityBefore_;
  phasePart current_{0, 0};
};

} // namespace cvx::compiler
