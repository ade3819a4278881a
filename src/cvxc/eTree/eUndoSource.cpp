// The undo source. Removal while sending only marks the entry, so the positions of the
// listeners still to be called do not move; the marks are swept when the outermost send ends.
// Past a few dozen listeners a hash set of the registered ones answers "is it there already".
#include "cvxc/eTree/eUndoSource.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace cvx::compiler::eTree {

namespace {
// Up to this many listeners the list itself is scanned; a longer one gets an index.
constexpr std::size_t indexFrom = 16;
} // namespace

struct eUndoSource::listenerHash {
  std::size_t operator()(const listener& l) const {
    const std::size_t action = std::hash<const void*>{}(reinterpret_cast<const void*>(l.action));
    return action ^
           (std::hash<const void*>{}(l.object) + 0x9e3779b97f4a7c15ULL + (action << 6) + (action >> 2));
  }
};
struct eUndoSource::listenerIndex : std::unordered_set<listener, listenerHash> {};

eUndoSource::eUndoSource() = default;
eUndoSource::eUndoSource(forGoodTag) : forGood_(true) {}
eUndoSource::~eUndoSource() = default;

eUndoSource::eUndoSource(const eUndoSource& other)
    : listeners_(other.listeners_),
      index_(other.index_ ? std::make_unique<listenerIndex>(*other.index_) : nullptr),
      sending_(other.sending_), forGood_(other.forGood_) {}

eUndoSource& eUndoSource::operator=(const eUndoSource& other) {
  if (this == &other) return *this;
  listeners_ = other.listeners_;
  index_ = other.index_ ? std::make_unique<listenerIndex>(*other.index_) : nullptr;
  sending_ = other.sending_;
  forGood_ = other.forGood_;
  return *this;
}

bool eUndoSource::isRegistered(const listener& l) const {
  if (index_) return index_->count(l) != 0;
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const entry& e) { return !e.removed && e.l == l; });
}

std::uint64_t eUndoSource::newIdentity() {
  static std::uint64_t last = 0;
  return ++last;
}

void eUndoSource::addActionListener(const listener& l) {
  if (forGood_) return;
  // With an index, one insertion both asks whether the listener is there and registers it.
  if (index_) {
    if (index_->insert(l).second) listeners_.push_back(entry{l, false});
    return;
  }
  if (isRegistered(l)) return;
  listeners_.push_back(entry{l, false});
  if (listeners_.size() > indexFrom) {
    index_ = std::make_unique<listenerIndex>();
    for (const entry& e : listeners_)
      if (!e.removed) index_->insert(e.l);
  }
}

void eUndoSource::removeActionListener(const listener& l) {
  if (index_ && index_->erase(l) == 0) return;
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
  if (!target.forGood_)
    for (const entry& e : listeners_)
      if (!e.removed) target.addActionListener(e.l);
  index_.reset();
  if (sending_)
    for (entry& e : listeners_) e.removed = true;
  else
    listeners_.clear();
}

} // namespace cvx::compiler::eTree
