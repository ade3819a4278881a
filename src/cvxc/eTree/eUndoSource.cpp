// The undo source. Removal while sending only marks the entry, so the positions of the
// listeners still to be called do not move; the marks are swept when the outermost send ends.
#include "cvxc/eTree/eUndoSource.h"

#include <algorithm>

namespace cvx::compiler::eTree {

std::uint64_t eUndoSource::newIdentity() {
  static std::uint64_t last = 0;
  return ++last;
}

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
  // Ends this send however it ends: the outermost one sweeps the entries removed meanwhile, also
  // when a listener raises (a removed listener must not be called by a later send).
  struct sendScope {
    eUndoSource& source;
    explicit sendScope(eUndoSource& s) : source(s) { ++source.sending_; }
    ~sendScope() {
      if (--source.sending_ == 0) source.listeners_.filter([](const entry& e) { return !e.removed; });
    }
  } scope(*this);
  for (std::size_t i = 0; i < count; ++i) {
    const listener l = listeners_[i].l; // the list may grow (and move) while the listener runs
    l.action(l.object, *this);
  }
}

void eUndoSource::transferTo(eUndoSource& target) {
  for (const entry& e : listeners_)
    if (!e.removed) target.addActionListener(e.l);
  if (sending_)
    for (entry& e : listeners_) e.removed = true;
  else
    listeners_.clear();
}

} // namespace cvx::compiler::eTree
