// How often each key was added, in one open-addressed table (linear probing, at most half full):
// the conflict checks count the names of whole scopes, and a table of nodes would allocate one per
// name. Keys are small values compared with ==; `Hash` gives a 64-bit hash, which is mixed again,
// so that addresses (whose low bits are always zero) spread over the table. Only counts are asked,
// never an order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvx::compiler::conflictChecker {

template <class Key, class Hash> class flatCounts {
public:
  // Room for `expected` different keys without growing.
  explicit flatCounts(std::size_t expected) : slots_(capacityFor(expected)) {}

  void add(const Key& key) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    slot& s = slots_[place(key)];
    if (s.count == 0) {
      s.key = key;
      ++used_;
    }
    ++s.count;
  }

  std::uint32_t countOf(const Key& key) const { return slots_[place(key)].count; }
  bool contains(const Key& key) const { return countOf(key) != 0; }

private:
  struct slot {
    Key key{};
    std::uint32_t count = 0;
  };

  static std::size_t capacityFor(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected + 2) capacity *= 2;
    return capacity;
  }

  // The slot that holds the key, or the empty slot where it would go.
  std::size_t place(const Key& key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(mixed(Hash{}(key))) & mask;; at = (at + 1) & mask)
      if (slots_[at].count == 0 || slots_[at].key == key) return at;
  }

  // Every bit of the hash reaches every bit of the result: hashes that differ only in a few bits
  // (the addresses of names made one after another) do not crowd into neighbouring slots.
  static std::uint64_t mixed(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  }

  void grow() {
    std::vector<slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const slot& s : old)
      if (s.count != 0) slots_[place(s.key)] = s;
  }

  std::vector<slot> slots_;
  std::size_t used_ = 0;
};

} // namespace cvx::compiler::conflictChecker
