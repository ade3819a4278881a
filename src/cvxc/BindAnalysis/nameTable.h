// A table from names (interned texts, or other objects told apart by their address) to values,
// for the look-ups phase 6 makes at every variable occurrence and every nested functor value: one
// open-addressed array of slots (linear probing, at most half full) and the values side by side. The first
// slots and values live inside the table, so that a clause with a handful of names allocates nothing; a
// larger one costs a few blocks, not one per name. Values move when the table grows: a reference into it
// holds until the next insertion.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTree.h"

#include <cstddef>
#include <cstdint>

namespace cvx::compiler::bindAnalysis {

template <class Value, class Name = eTree::eSymbol> class nameTable {
public:
  // The name's value; nullptr when the table lacks it.
  const Value* find(Name name) const {
    if (slots_.empty()) return nullptr;
    const slot& s = slots_[place(name)];
    return s.name ? &values_[s.index] : nullptr;
  }
  Value* find(Name name) { return const_cast<Value*>(static_cast<const nameTable&>(*this).find(name)); }
  // How many names the table holds.
  std::size_t size() const { return values_.size(); }
  // The name's value, made empty when the table lacks it.
  Value& operator[](Name name) {
    if (2 * (values_.size() + 1) > slots_.size()) grow();
    slot& s = slots_[place(name)];
    if (!s.name) {
      s = slot{name, static_cast<std::uint32_t>(values_.size())};
      values_.emplace_back();
    }
    return values_[s.index];
  }

private:
  struct slot {
    Name name = nullptr;
    std::uint32_t index = 0;
  };
  // The slot of the name, or the empty slot where it would go.
  std::size_t place(Name name) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t mixed = (reinterpret_cast<std::uintptr_t>(name) >> 1) * 0x9e3779b97f4a7c15ull;
    for (std::size_t at = static_cast<std::size_t>(mixed >> 32) & mask;; at = (at + 1) & mask)
      if (!slots_[at].name || slots_[at].name == name) return at;
  }
  void grow() {
    const std::size_t count = slots_.empty() ? inlineSlots : slots_.size() * 2;
    const eTree::smallVector<slot, inlineSlots> old = std::move(slots_);
    slots_.reserve(count);
    for (std::size_t k = 0; k < count; ++k) slots_.emplace_back();
    values_.reserve(count / 2); // as many as the slots take: no move until the next growth
    for (const slot& s : old)
      if (s.name) slots_[place(s.name)] = s;
  }
  static constexpr std::size_t inlineSlots = 16;
  eTree::smallVector<slot, inlineSlots> slots_;
  eTree::smallVector<Value, inlineSlots / 2> values_;
};

} // namespace cvx::compiler::bindAnalysis
