// The member table of a scope: members keyed by name with the arity as a filter. Members live in
// an insertion-ordered array that serves every full enumeration; an open-addressing table of
// 32-bit indices into that array (each with a tag of the name) finds the members of one name.
// Members are never removed.
//
// Each slot also holds a 32-bit tag of its member's name, so that probing past members of other
// names reads only the index table.
//
// Probing: from the home slot of a name every next slot is the following one (modulo the
// capacity, a power of two), so that a search, which goes on to the first empty slot to find every
// member of the name, mostly stays within one cache line of slots. The index table is made on the
// first insertion with 8 slots and grows fourfold on an insertion that finds more than half of it
// in use; growth re-places the indices from the array. The members of one name therefore lie on
// its probe sequence before the first empty slot, in insertion order, and are found in that
// order.
#pragma once

#include "cvxc/eTree/eTreeCommon.h"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace cvx::compiler::eTree {

using symbol = eSymbol;

// An arity from 0 to 2147483647, or noArity (the signed -1) for none.
using arityOptional = std::uint32_t;

// Two arities match when they are equal or either is none.
constexpr bool matchArity(arityOptional a, arityOptional b) {
  return a == b || a == noArity || b == noArity;
}

template <typename Decl> class memberTable {
public:
  struct member {
    symbol name;
    arityOptional arity;
    Decl declaration;
  };

  // The table allocates from `memory` (a region's arena, or the heap by default).
  explicit memberTable(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : linear_(memory) {}
  memberTable(const memberTable&) = delete;
  memberTable& operator=(const memberTable&) = delete;
  ~memberTable() { releaseSlots(); }

  // Stores the declaration under (name, arity); an equal pair stored before is kept as well.
  void insert(symbol name, arityOptional arity, Decl declaration) {
    if (!slots_ || linear_.size() > size_ / 2) grow();
    const auto index = static_cast<std::uint32_t>(linear_.size());
    linear_.push_back(member{name, arity, std::move(declaration)});
    place(name, index);
  }

  // Visits each declaration stored under the name whose arity matches, in insertion order.
  // `visit(const Decl&)` returns false to stop; the result is false when a visit stopped.
  template <typename Visit> bool find_nd(symbol name, arityOptional arity, Visit&& visit) const {
    if (!slots_) return true;
    const std::uint32_t mask = size_ - 1;
    const std::uint64_t hash = mix(name);
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::uint32_t slot = homeSlot(hash);; slot = (slot + probeStep) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (entry == emptySlot) return true;
      // The tag (low half of the name's hash) spares reading the members of other names.
      if (static_cast<std::uint32_t>(entry >> 32) != tag) continue;
      const member& m = linear_[static_cast<std::uint32_t>(entry)];
      if (m.name == name && matchArity(m.arity, arity) && !visit(m.declaration)) return false;
    }
  }

  // Visits every member in insertion order; `visit(const member&)` returns false to stop.
  template <typename Visit> bool get_nd(Visit&& visit) const {
    for (const member& m : linear_) {
      if (!visit(m)) return false;
    }
    return true;
  }

  std::size_t count() const { return linear_.size(); }
  // The number of slots of the index table; 0 while no member was ever inserted.
  std::uint32_t slotCount() const { return slots_ ? size_ : 0; }

private:
  // A slot holds the member's index in its low half and the tag of its name in its high half.
  static constexpr std::uint64_t emptySlot = ~std::uint64_t{0};
  static constexpr std::uint32_t probeStep = 1;

  // Symbols are aligned pointers: the mixing spreads their few varying bits over the whole word.
  static std::uint64_t mix(symbol name) {
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(name);
    x ^= x >> 31;
    return x * 0x9E3779B97F4A7C15ull;
  }
  // The top bits select the slot.
  std::uint32_t homeSlot(std::uint64_t hash) const {
    return static_cast<std::uint32_t>(hash >> 32) & (size_ - 1);
  }

  void place(symbol name, std::uint32_t index) {
    const std::uint32_t mask = size_ - 1;
    const std::uint64_t hash = mix(name);
    std::uint32_t slot = homeSlot(hash);
    while (slots_[slot] != emptySlot) slot = (slot + probeStep) & mask;
    slots_[slot] = (hash << 32) | index;
  }

  void grow() {
    releaseSlots();
    size_ *= 4;
    slots_ = static_cast<std::uint64_t*>(
        linear_.get_allocator().resource()->allocate(size_ * sizeof(std::uint64_t), alignof(std::uint64_t)));
    std::fill(slots_, slots_ + size_, emptySlot);
    for (std::uint32_t i = 0; i < linear_.size(); ++i) place(linear_[i].name, i);
  }
  void releaseSlots() {
    if (slots_)
      linear_.get_allocator().resource()->deallocate(slots_, size_ * sizeof(std::uint64_t),
                                                     alignof(std::uint64_t));
  }

  // What a search reads (the index table's size and slots, the members) lies within 48 bytes: the
  // slots are a plain array from the members' memory.
  std::uint32_t size_ = 2;
  std::uint64_t* slots_ = nullptr; // size_ slots once made
  std::pmr::vector<member> linear_;
};

} // namespace cvx::compiler::eTree
