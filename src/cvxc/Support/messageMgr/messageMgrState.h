// The message manager's process-wide state, shared by its recording and display halves (private
// to this folder).
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"

#include <deque>
#include <optional>
#include <vector>

namespace cvx::compiler::messageMgr::detail {

struct state {
  std::deque<message::msg> msg_db;           // completed diagnostics, oldest first
  std::optional<message::msg> currentmsg_db; // the pending diagnostic
  std::vector<cursor> currentseealso_db;     // see-also positions for the pending one
  severity maxseverity_db = severity::information;
  std::uint32_t reportederrorsquantity = 0;
  std::uint32_t reportedwarningsquantity = 0;
  // Errors and warnings kept in msg_db since the last display: those beyond the display's bounds
  // are counted but not kept, since the display would drop them.
  std::uint32_t keptErrors = 0;
  std::uint32_t keptWarnings = 0;
  std::uint32_t errorcount_db = 0;
  std::vector<message::msg>* held = nullptr; // where completed diagnostics go while held
  fatalErrorHandler fatalerrorhandler;
  messageSettings* settings = nullptr;
};

state& current();

} // namespace cvx::compiler::messageMgr::detail
