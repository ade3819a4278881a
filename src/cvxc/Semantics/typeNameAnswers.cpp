// The remembered bindings of plain type names (see typeNameAnswers.h): an open-addressed table
// (linear probing, at most half full) whose slots of an older generation count as empty, so that
// forgetting everything, which a window does often while members are declared, costs nothing.
#include "cvxc/Semantics/typeNameAnswers.h"

#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"

#include <algorithm>

namespace cvx::compiler::scopeLinker {

using namespace eTree;

const declSubstEntry* typeNameAnswers::find(const eScope* scope, eSymbol name, std::uint32_t arity) {
  if (!current() || slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(scope, name, arity);; at = (at + 1) & mask) {
    const slot& s = slots_[at];
    if (s.generation != generation_) return nullptr;
    if (s.scope == scope && s.name == name && s.arity == arity) return &s.bound;
  }
}

void typeNameAnswers::keep(const eScope* scope, eSymbol name, std::uint32_t arity,
                           const declSubstEntry& bound) {
  if (!current()) return;
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = home(scope, name, arity);
  for (;; at = (at + 1) & mask) {
    slot& s = slots_[at];
    if (s.generation != generation_) break;
    if (s.scope == scope && s.name == name && s.arity == arity) {
      s.bound = bound;
      return;
    }
  }
  slots_[at] = {scope, name, arity, generation_, bound};
  ++used_;
}

void typeNameAnswers::clear() {
  forget();
  answersEpoch_ = 0;
}

// Every window that keeps answers keeps those of domains, the only questions asked here.
bool typeNameAnswers::current() {
  const std::uint64_t epoch = lookUpMemo::isOpen() ? lookUpMemo::answersEpoch() : 0;
  if (epoch == answersEpoch_) return epoch != 0;
  forget();
  answersEpoch_ = epoch;
  return epoch != 0;
}

void typeNameAnswers::forget() {
  if (used_ == 0) return;
  used_ = 0;
  if (++generation_ != 0) return;
  // The generations went round: no slot may look current.
  for (slot& s : slots_) s.generation = 0;
  generation_ = 1;
}

std::size_t typeNameAnswers::home(const eScope* scope, eSymbol name, std::uint32_t arity) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(scope) * 0x9e3779b97f4a7c15ull;
  h = (h ^ reinterpret_cast<std::uintptr_t>(name)) * 0xc2b2ae3d27d4eb4full;
  h = (h ^ arity) * 0x165667b19e3779f9ull;
  return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
}

void typeNameAnswers::grow() {
  std::vector<slot> old(std::max<std::size_t>(slots_.size() * 2, 256));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const slot& s : old) {
    if (s.generation != generation_) continue;
    std::size_t at = home(s.scope, s.name, s.arity);
    while (slots_[at].generation == generation_) at = (at + 1) & mask;
    slots_[at] = s;
  }
}

} // namespace cvx::compiler::scopeLinker
