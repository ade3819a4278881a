// A table from creation numbers (below the largest 32-bit number) to records, in one open-addressed
// array (linear probing, at most half full): phase 8's reducer looks up a variable's record at every
// bind and use, phase 10 asks at every occurrence whether it met the variable before, and a tree of
// nodes would allocate one per variable. Records are never removed one by one; `clear` empties the
// table. Walks go in slot order, which depends on the numbers only: use them for questions whose
// answer does not depend on order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cvx::compiler {

template <class Record> class creationNumberTable {
public:
  // The number's record; nullptr when it has none.
  Record* find(std::uint32_t number) {
    if (slots_.empty()) return nullptr;
    slot& s = slots_[place(number)];
    return s.numberPlusOne != 0 ? &s.record : nullptr;
  }
  const Record* find(std::uint32_t number) const {
    return const_cast<creationNumberTable*>(this)->find(number);
  }

  // The number's record, a default one made when it has none; and whether it was made.
  std::pair<Record&, bool> insert(std::uint32_t number) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    slot& s = slots_[place(number)];
    const bool added = s.numberPlusOne == 0;
    if (added) {
      s.numberPlusOne = number + 1;
      ++used_;
    }
    return {s.record, added};
  }
  Record& operator[](std::uint32_t number) { return insert(number).first; }

  // Room for `count` records without growing.
  void reserve(std::size_t count) {
    std::size_t size = 32;
    while (size < 2 * count) size *= 2;
    if (size > slots_.size()) rehash(size);
  }

  template <class Visit> void forEach(Visit&& visit) const {
    for (const slot& s : slots_)
      if (s.numberPlusOne != 0) visit(s.record);
  }

  void clear() {
    slots_.clear();
    used_ = 0;
  }

private:
  struct slot {
    std::uint32_t numberPlusOne = 0; // 0 is an empty slot
    Record record{};
  };

  // The slot that holds the number, or the empty slot where it would go.
  std::size_t place(std::uint32_t number) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t key = number + 1;
    const std::uint64_t mixed = std::uint64_t{key} * 0x9e3779b97f4a7c15ull;
    for (std::size_t at = static_cast<std::size_t>(mixed >> 32) & mask;; at = (at + 1) & mask)
      if (slots_[at].numberPlusOne == 0 || slots_[at].numberPlusOne == key) return at;
  }

  void grow() { rehash(slots_.empty() ? 32 : slots_.size() * 2); }
  void rehash(std::size_t size) {
    std::vector<slot> old(size);
    old.swap(slots_);
    for (slot& s : old)
      if (s.numberPlusOne != 0) slots_[place(s.numberPlusOne - 1)] = std::move(s);
  }

  std::vector<slot> slots_;
  std::size_t used_ = 0;
};

} // namespace cvx::compiler
