// Run-wide tables that gain an entry for each source file and keep it for the run (claims of
// output files, file identities, hashes of names): open addressing with linear probing over plain
// keys and small values, the slots in one array and their use in another. Not std::unordered_*:
// a node and a bucket for each entry take some 40 bytes where key and value take 8 to 20, and a
// run of many files keeps every entry.
#pragma once

#include "cvxc/Support/reusableTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvx::compiler {

// Keys are compared with ==; KeyHash gives their hash, which mixedHash spreads over the slots. A set is a map
// to an empty value (it takes no room in the slot).
template <class Key, class Value, class KeyHash> class compactHashMap {
public:
  // The key's value, made Value{} when the key is new (`added` says which).
  Value& findOrAdd(const Key& key, bool* added = nullptr) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = mixedHash(KeyHash{}(key)) & mask;; i = (i + 1) & mask) {
      if (!used_[i]) {
        used_[i] = true;
        slots_[i] = slot{key, Value{}};
        ++count_;
        if (added) *added = true;
        return slots_[i].value;
      }
      if (slots_[i].key == key) {
        if (added) *added = false;
        return slots_[i].value;
      }
    }
  }

  const Value* find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = mixedHash(KeyHash{}(key)) & mask; used_[i]; i = (i + 1) & mask)
      if (slots_[i].key == key) return &slots_[i].value;
    return nullptr;
  }

  bool contains(const Key& key) const { return find(key) != nullptr; }
  std::size_t size() const { return count_; }

private:
  struct slot {
    Key key{};
    [[no_unique_address]] Value value{};
  };

  void grow() {
    std::vector<slot> slots(slots_.empty() ? 16 : 2 * slots_.size());
    std::vector<bool> used(slots.size());
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      if (!used_[k]) continue;
      std::size_t i = mixedHash(KeyHash{}(slots_[k].key)) & mask;
      while (used[i]) i = (i + 1) & mask;
      used[i] = true;
      slots[i] = slots_[k];
    }
    slots_.swap(slots);
    used_.swap(used);
  }

  std::vector<slot> slots_;
  std::vector<bool> used_;
  std::size_t count_ = 0;
};

// The hash of a key that is a number already (a hash of a name).
struct numberKeyHash {
  std::size_t operator()(std::uint64_t key) const { return static_cast<std::size_t>(key); }
};

// No value: the map is a set of its keys.
struct noValue {};
template <class Key, class KeyHash> using compactHashSet = compactHashMap<Key, noValue, KeyHash>;

} // namespace cvx::compiler
