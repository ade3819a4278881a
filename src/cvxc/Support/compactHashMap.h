// Run-wide tables that gain an entry for each source file and keep it for the run (claims of
// output files, file identities, hashes of names): open addressing with linear probing over plain
// keys and small values, the slots in one array and their use in another. Not std::unordered_*:
// a node and a bucket for each entry take some 40 bytes where key and value take 8 to 20, and a
// run of many files keeps every entry. The slots are filled to seven eighths and grow by half
// (any count, a hash picks its slot by multiplying into the count): a table reserved for the
// run's sources keeps one slot in eight spare, a grown one at most some 70 % more than it holds.
// Each table is asked a few times a file, so the longer probes of a full table cost nothing
// that shows.
#pragma once

#include "cvxc/Support/reusableTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvx::compiler {

// Keys are compared with ==; KeyHash gives their hash, which mixedHash spreads over the slots. A set is a map
// to an empty value (it takes no room in the slot).
template <class Key, class Value, class KeyHash> class compactHashMap {
public:
  // The key's value, made Value{} when the key is new (`added` says which); a key already there
  // never makes the table grow.
  Value& findOrAdd(const Key& key, bool* added = nullptr) {
    if (const Value* found = find(key)) {
      if (added) *added = false;
      return const_cast<Value&>(*found);
    }
    if (!fits(count_ + 1, slots_.size()))
      rehash(std::max<std::size_t>(16, slots_.size() + slots_.size() / 2));
    std::size_t i = firstSlot(key, slots_.size());
    while (used_[i]) i = nextSlot(i);
    used_[i] = true;
    slots_[i] = slot{key, Value{}};
    ++count_;
    if (added) *added = true;
    return slots_[i].value;
  }

  const Value* find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = firstSlot(key, slots_.size()); used_[i]; i = nextSlot(i))
      if (slots_[i].key == key) return &slots_[i].value;
    return nullptr;
  }

  bool contains(const Key& key) const { return find(key) != nullptr; }
  std::size_t size() const { return count_; }
  // Room for `count` keys in all without growing.
  void reserve(std::size_t count) {
    if (fits(count, slots_.size())) return;
    rehash(count + count / 7 + 1);
  }

private:
  struct slot {
    Key key{};
    [[no_unique_address]] Value value{};
  };

  // Whether `count` keys leave a slot in eight of `slots` free (and so probes end).
  static bool fits(std::size_t count, std::size_t slots) { return count * 8 <= slots * 7; }
  // The key's first slot among `slots`: its spread hash scaled to the count.
  static std::size_t firstSlot(const Key& key, std::size_t slots) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(mixedHash(KeyHash{}(key))) * slots) >>
                                    64);
  }
  std::size_t nextSlot(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

  void rehash(std::size_t size) {
    std::vector<slot> slots(size);
    std::vector<bool> used(size);
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      if (!used_[k]) continue;
      std::size_t i = firstSlot(slots_[k].key, size);
      while (used[i]) i = i + 1 == size ? 0 : i + 1;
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
