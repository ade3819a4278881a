// The printing state the library keeps for the process: the printer-dialog record (the platform's
// print-dialog structure, which the printer-configuration binary saves as it is) with the
// device-mode and device-names blocks its handles stand for, and the state of the running job.
#pragma once

#include "cvxgui/core/printJobTables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace cvx::gui {

struct printerState {
  std::array<std::uint8_t, 66> record{};
  // The blocks behind the record's device-mode and device-names handles (nothing: no handle).
  std::optional<std::vector<std::uint8_t>> deviceMode, deviceNames;
  bool aborted = false; // the user pressed Cancel in the cancel dialog
  bool failed = false;  // the document could not be started or a page could not be ended
  std::int32_t pageNumber = 0;
};

} // namespace cvx::gui
