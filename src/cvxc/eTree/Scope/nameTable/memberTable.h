// The member table of a scope: members keyed by name with the arity as a filter. Members live in
// an insertion-ordered array that serves every full enumeration (a segmented one, so that the
// largest tables reach their size without leaving copies in their region); an open-addressing
// table of 32-bit indices into that array (each with a tag of the name) finds the first member of
// one name, and the members of one name are chained from it in insertion order. Members are never
// removed.
//
// Each slot also holds a 32-bit tag of its name, so that probing past other names reads only the
// index table. A name takes one slot however many members it has, so entering the thousandth
// member of a name costs what entering the first does.
//
// Probing: from the home slot of a name every next slot is the following one (modulo the
// capacity, a power of two), so that a search mostly stays within one cache line of slots. The
// index table is made on the first insertion with 8 slots and grows fourfold on the insertion of a
// new name that finds more than half of it in use; growth re-places the first members of the
// names.
#pragma once

#include "cvxc/eTree/Scope/nameTable/segmentedArray.h"
#include "cvxc/eTree/eTreeCommon.h"
#include "cvxc/eTree/readAhead.h"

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
  // A member and, in the word its arity leaves free, the index of the next member of its name.
  struct member {
    member(symbol n, arityOptional a, Decl d) : name(n), arity(a), declaration(std::move(d)) {}
    symbol name;
    arityOptional arity;
    std::uint32_t nextOfName = endOfChain;
    Decl declaration;
  };

  // The table allocates from `memory` (a region's arena, or the heap by default).
  explicit memberTable(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : linear_(memory), lastOfName_(memory), firsts_(memory) {}
  memberTable(const memberTable&) = delete;
  memberTable& operator=(const memberTable&) = delete;
  ~memberTable() { releaseSlots(); }

  // Stores the declaration under (name, arity); an equal pair stored before is kept as well.
  void insert(symbol name, arityOptional arity, Decl declaration) {
    const std::uint32_t index = linear_.size();
    linear_.push_back(member{name, arity, std::move(declaration)});
    lastOfName_.push_back(index);
    const std::uint32_t first = firstOfName(name);
    if (first != endOfChain) {
      linear_[lastOfName_[first]].nextOfName = index;
      lastOfName_[first] = index;
      lastOfName_[index] = notFirst;
      return;
    }
    if (!slots_ || firsts_.size() > size_ / 2) grow();
    firsts_.push_back(index);
    place(name, index);
  }

  // Makes room for `members` members in all (of as many names at most), so that filling the table
  // up to that many moves no array and re-places no name: the arrays are taken at that size and
  // the index table at the size the growth rule would reach for that many names. Changes no
  // answer; an estimate that falls short only leaves the rest to grow as usual.
  void reserve(std::uint32_t members) {
    if (members <= count()) return;
    linear_.reserve(members);
    lastOfName_.reserve(members);
    firsts_.reserve(members);
    std::uint32_t size = slots_ ? size_ : size_ * 4;
    while (members - 1 > size / 2) size *= 4;
    if (slots_ && size == size_) return;
    releaseSlots();
    makeSlots(size);
  }

  // Visits each declaration stored under the name whose arity matches, in insertion order.
  // `visit(const Decl&)` returns false to stop; the result is false when a visit stopped.
  template <typename Visit> bool find_nd(symbol name, arityOptional arity, Visit&& visit) const {
    for (std::uint32_t i = firstOfName(name); i != endOfChain;) {
      const member& m = linear_[i];
      i = m.nextOfName;
      if (matchArity(m.arity, arity) && !visit(m.declaration)) return false;
    }
    return true;
  }

  // Visits every member in insertion order; `visit(const member&)` returns false to stop.
  template <typename Visit> bool get_nd(Visit&& visit) const { return linear_.each(visit); }

  // Visits, in insertion order, every member whose name has another member in the table;
  // `visit(const member&)` returns false to stop. It reads the chains in order and no member of
  // a name stored once, so that a scope whose names all differ costs a pass over two arrays.
  template <typename Visit> bool get_nd_homonyms(Visit&& visit) const {
    for (std::uint32_t i = 0; i < linear_.size(); ++i) {
      if (linear_[i].nextOfName == endOfChain && lastOfName_[i] != notFirst) continue;
      if (!visit(linear_[i])) return false;
    }
    return true;
  }

  // The number of index-table slots a search for the name reads (the cost of firstOfName).
  std::uint32_t slotsReadFor(symbol name) const {
    if (!slots_) return 0;
    std::uint32_t read = 0;
    search(name, [&] { ++read; });
    return read;
  }

  // Asks for the index-table slot where a search for the name starts, so that a search a little
  // later finds it in the cache: a walk that looks up one name after another in a large table
  // calls it for a name some steps ahead. Reads nothing but the table's own fields.
  void readHomeSlotAhead(symbol name) const {
    if (slots_) readAhead(&slots_[homeSlot(mix(name))]);
  }

  std::size_t count() const { return linear_.size(); }
  // The number of slots of the index table; 0 while no member was ever inserted.
  std::uint32_t slotCount() const { return slots_ ? size_ : 0; }

private:
  // A slot holds the index of a name's first member in its low half and the tag of the name in
  // its high half.
  static constexpr std::uint64_t emptySlot = ~std::uint64_t{0};
  static constexpr std::uint32_t probeStep = 1;
  static constexpr std::uint32_t endOfChain = ~std::uint32_t{0};
  // lastOfName_ of a member that is not the first of its name (read only for first members).
  static constexpr std::uint32_t notFirst = ~std::uint32_t{0};

  // Symbols are aligned pointers, mostly made one after another: a full avalanche mix spreads
  // their few varying bits over every bit of the word. (A single multiplication leaves the middle
  // bits that choose the slot in long runs for such addresses, and probes grow with the table.)
  static std::uint64_t mix(symbol name) {
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(name);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
  }
  // The high half chooses the slot; the low half is the tag.
  std::uint32_t homeSlot(std::uint64_t hash) const {
    return static_cast<std::uint32_t>(hash >> 32) & (size_ - 1);
  }

  // The index of the first member of the name, or endOfChain.
  std::uint32_t firstOfName(symbol name) const {
    if (!slots_) return endOfChain;
    return search(name, [] {});
  }

  // Probes the index table (made) for the name; `onSlot()` is called for each slot read.
  template <typename OnSlot> std::uint32_t search(symbol name, OnSlot&& onSlot) const {
    const std::uint32_t mask = size_ - 1;
    const std::uint64_t hash = mix(name);
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::uint32_t slot = homeSlot(hash);; slot = (slot + probeStep) & mask) {
      onSlot();
      const std::uint64_t entry = slots_[slot];
      if (entry == emptySlot) return endOfChain;
      // The tag (low half of the name's hash) spares reading the members of other names.
      if (static_cast<std::uint32_t>(entry >> 32) != tag) continue;
      const auto index = static_cast<std::uint32_t>(entry);
      if (linear_[index].name == name) return index;
    }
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
    makeSlots(size_ * 4);
  }
  // A new index table of `size` slots (a power of two) with the first members of the names placed.
  void makeSlots(std::uint32_t size) {
    size_ = size;
    slots_ = static_cast<std::uint64_t*>(
        linear_.resource()->allocate(size_ * sizeof(std::uint64_t), alignof(std::uint64_t)));
    std::fill(slots_, slots_ + size_, emptySlot);
    for (std::uint32_t first : firsts_) place(linear_[first].name, first);
  }
  void releaseSlots() {
    if (slots_) linear_.resource()->deallocate(slots_, size_ * sizeof(std::uint64_t), alignof(std::uint64_t));
  }

  // What a search reads (the index table's size and slots, the members) lies within 48 bytes: the
  // slots are a plain array from the members' memory.
  std::uint32_t size_ = 2;
  std::uint64_t* slots_ = nullptr; // size_ slots once made
  segmentedArray<member> linear_;
  segmentedArray<std::uint32_t> lastOfName_; // per first member of a name: the name's last member;
                                             // notFirst for every other member
  std::pmr::vector<std::uint32_t> firsts_;   // the first member of each name, in insertion order
};

} // namespace cvx::compiler::eTree
