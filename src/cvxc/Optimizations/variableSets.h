// Sets and counters of the variables of one clause for the optimisation passes. Most clauses
// have a handful of variables: up to `linearLimit` members the list itself is searched in place,
// and only a longer list gets a hash index, so the record of a small clause allocates nothing.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"

#include <cstddef>
#include <unordered_map>
#include <utility>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::optimization1 {

inline constexpr std::size_t linearLimit = 16;

// Each variable once, with a value, in the order first met.
template <class Value> class variableMap {
public:
  // The value of the variable, made with `Value{}` when it is new.
  Value& operator[](const variableInfo* variable) {
    if (Value* found = find(variable)) return *found;
    entries_.emplace_back(variable, Value{});
    if (!index_.empty() || entries_.size() > linearLimit) indexNewest();
    return entries_.back().second;
  }
  Value* find(const variableInfo* variable) {
    if (entries_.size() <= linearLimit) {
      for (auto& entry : entries_)
        if (entry.first == variable) return &entry.second;
      return nullptr;
    }
    auto found = index_.find(variable);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  bool contains(const variableInfo* variable) const {
    return const_cast<variableMap*>(this)->find(variable) != nullptr;
  }
  std::size_t size() const { return entries_.size(); }
  const std::pair<const variableInfo*, Value>* begin() const { return entries_.begin(); }
  const std::pair<const variableInfo*, Value>* end() const { return entries_.end(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }

private:
  // Indexes the newest entry, and every earlier one when the list has just outgrown the limit.
  void indexNewest() {
    if (index_.empty())
      for (std::size_t i = 0; i + 1 < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    index_.emplace(entries_.back().first, entries_.size() - 1);
  }

  eTree::smallVector<std::pair<const variableInfo*, Value>, linearLimit> entries_;
  std::unordered_map<const variableInfo*, std::size_t> index_;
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
