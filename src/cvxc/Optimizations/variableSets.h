// Sets and counters of the variables of one clause for the optimisation passes. A map's list is
// searched in place up to `mapInPlaceLimit` members, and a longer one gets an index (open
// addressing over the list's positions, its room kept from clause to clause): the list holds
// `linearLimit` members in place, so the record of a small clause allocates nothing.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::optimization1 {

inline constexpr std::size_t linearLimit = 16;
// A map is searched in place only up to a few members: its index is cheap to look up and keeps
// its room, and a clause's maps are asked far more often than they grow.
inline constexpr std::size_t mapInPlaceLimit = 4;

// Each variable once, with a value, in the order first met.
template <class Value> class variableMap {
public:
  // The value of the variable, made with `Value{}` when it is new.
  Value& operator[](const variableInfo* variable) {
    if (!indexed_) {
      for (auto& entry : entries_)
        if (entry.first == variable) return entry.second;
      entries_.emplace_back(variable, Value{});
      if (entries_.size() > mapInPlaceLimit) rebuildIndex(0);
      return entries_.back().second;
    }
    std::uint32_t& slot = slotOf(variable);
    if (slot != 0) return entries_[slot - 1].second;
    entries_.emplace_back(variable, Value{});
    slot = static_cast<std::uint32_t>(entries_.size());
    if (2 * entries_.size() > slots_.size()) rebuildIndex(2 * slots_.size());
    return entries_.back().second;
  }
  Value* find(const variableInfo* variable) {
    if (!indexed_) {
      for (auto& entry : entries_)
        if (entry.first == variable) return &entry.second;
      return nullptr;
    }
    const std::uint32_t slot = slotOf(variable);
    return slot == 0 ? nullptr : &entries_[slot - 1].second;
  }
  bool contains(const variableInfo* variable) const {
    return const_cast<variableMap*>(this)->find(variable) != nullptr;
  }
  std::size_t size() const { return entries_.size(); }
  const std::pair<const variableInfo*, Value>* begin() const { return entries_.begin(); }
  const std::pair<const variableInfo*, Value>* end() const { return entries_.end(); }
  // Empties the map; the index keeps its room for the next clause that outgrows the list (it is
  // filled anew then).
  void clear() {
    entries_.clear();
    indexed_ = false;
  }

private:
  // The slot holding the variable's position + 1, or the empty slot where it would go.
  std::uint32_t& slotOf(const variableInfo* variable) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = ((reinterpret_cast<std::uintptr_t>(variable) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    for (;; at = (at + 1) & mask) {
      std::uint32_t& slot = slots_[at];
      if (slot == 0 || entries_[slot - 1].first == variable) return slot;
    }
  }
  // Indexes every entry in at least `slots` slots, and at least twice as many as entries.
  void rebuildIndex(std::size_t slots) {
    std::size_t size = std::max<std::size_t>(slots, 4 * linearLimit);
    while (size < 2 * entries_.size()) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      slotOf(entries_[i].first) = static_cast<std::uint32_t>(i + 1);
    indexed_ = true;
  }

  eTree::smallVector<std::pair<const variableInfo*, Value>, linearLimit> entries_;
  // Positions + 1 by hashed address, 0 for none (a power of two in size); only membership is
  // read from it, never an order.
  std::vector<std::uint32_t> slots_;
  bool indexed_ = false; // false while the list is searched in place
};

// Each variable once.
class variableSet {
public:
  // True when the variable is new to the set.
  bool insert(const variableInfo* variable) {
    const std::size_t before = members_.size();
    members_[variable];
    return members_.size() != before;
  }
  bool contains(const variableInfo* variable) const { return members_.contains(variable); }
  bool empty() const { return members_.size() == 0; }
  void clear() { members_.clear(); }

private:
  struct nothing {};
  variableMap<nothing> members_;
};

} // namespace cvx::compiler::optimization1
