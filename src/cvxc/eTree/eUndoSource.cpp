// The undo source. Removal while sending only marks the entry, so the positions of the
// listeners still to be called do not move; the marks are swept when the outermost send ends.
#include "cvxc/eTree/eUndoSource.h"

#include <algorithm>

namespace cvx::compiler::eTree {

void eUndoSource::addActionListener(const listener& l) {
  for (const entry& e : listeners_)
    if (!e.removed && e.l == l) return;
  listeners_.push_back(entry{l, false});
}

void eUndoSource::removeActionListener(const listener& l) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->removed || !(it->l == l)) continue;
    if (sending_)
      it->removed = true;
    else
      listeners_.erase(it);
    return;
  }
}

bool eUndoSource::hasActionListener() const {
  return std::any_of(listeners_.begin(), listeners_.end(), [](const entry& e) { return !e.removed; });
}

void eUndoSource::sendAction() {
  const std::size_t count = listeners_.size(); // listeners added while sending wait for the next send
  ++sending_;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      const listener l = listeners_[i].l; // the vector may grow while the listener runs
      l.action(l.object, *this);
    }
  } catch (...) {
    --sending_;
    throw;
  }
  if (--sending_ == 0)
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [](const entry& e) { return e.removed; }),
        listeners_.end());
}

} // namespace cvx::compiler::eTree
