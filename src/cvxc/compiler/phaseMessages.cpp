// Holding diagnostics per phase through the message manager's held list.
#include "cvxc/compiler/phaseMessages.h"

namespace cvx::compiler {

void phaseMessages::hold(PhaseNumber phase, std::size_t part) {
  if (!severityBefore_) severityBefore_ = messageMgr::_getMaximalSeverity();
  current_ = {phase, part};
  messageMgr::holdMessagesIn(&held_[current_]);
}

void phaseMessages::dropAfter(PhaseNumber phase) {
  if (!holding()) return;
  messageMgr::flush(); // the pending diagnostic belongs to the phase held now
  for (auto later = held_.upper_bound({phase, std::numeric_limits<std::size_t>::max()});
       later != held_.end();) {
    messageMgr::forgetHeldMessages(later->second);
    later = held_.erase(later);
  }
  // The list held into now must stay a list of the holding.
  if (current_.first > phase) messageMgr::holdMessagesIn(&held_[current_]);
}

void phaseMessages::show() {
  if (!holding()) return;
  messageMgr::holdMessagesIn(nullptr);
  message::severity highest = *severityBefore_;
  for (auto& [phase, messages] : held_) {
    for (const message::msg& m : messages) highest = messageMgr::_maxSeverity(highest, m.level);
    messageMgr::showHeldMessages(messages);
  }
  messageMgr::_setMaximalSeverity(highest);
  held_.clear();
  severityBefore_.reset();
}

} // namespace cvx::compiler
