// Hash tables that are emptied often and kept for reuse (from scope to scope, from window to
// window): open addressing with linear probing, emptied in constant time by starting a new
// generation, so that the slots and the keys they hold keep their storage. Not std::unordered_*:
// those allocate a node per entry and free them all again at every emptying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::compiler {

// Spreads the bits of a key's hash over the low bits that pick a slot.
inline std::size_t mixedHash(std::uint64_t value) {
  value *= 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(value ^ (value >> 29));
}

// Pointer keys; the key's view is the pointer itself.
template <class Pointer> struct pointerKeys {
  using view = Pointer;
  static std::size_t hash(Pointer key) { return mixedHash(reinterpret_cast<std::uintptr_t>(key)); }
  static bool equal(Pointer stored, Pointer key) { return stored == key; }
  static void assign(Pointer& stored, Pointer key) { stored = key; }
  static Pointer viewOf(Pointer stored) { return stored; }
};

// A name with a number beside it (a predicate's name and arity); looked up without building a key.
struct numberedName {
  std::u16string_view name;
  std::uint32_t number = 0;
};

struct numberedNameKey {
  std::u16string name;
  std::uint32_t number = 0;
};

struct numberedNameKeys {
  using view = numberedName;
  static std::size_t hash(const numberedName& key) {
    std::uint64_t value = 0xCBF29CE484222325ULL ^ key.number; // FNV-1a over the units
    for (char16_t unit : key.name) value = (value ^ unit) * 0x100000001B3ULL;
    return mixedHash(value);
  }
  static bool equal(const numberedNameKey& stored, const numberedName& key) {
    return stored.number == key.number && stored.name == key.name;
  }
  static void assign(numberedNameKey& stored, const numberedName& key) {
    stored.name.assign(key.name); // keeps the storage of the name that was there before
    stored.number = key.number;
  }
  static numberedName viewOf(const numberedNameKey& stored) { return {stored.name, stored.number}; }
};

// A name held as a view with a number beside it: for names that outlive the table's use, such as
// the names of a unit's declarations, so that adding one copies nothing.
struct numberedNameViewKeys {
  using view = numberedName;
  static std::size_t hash(const numberedName& key) { return numberedNameKeys::hash(key); }
  static bool equal(const numberedName& stored, const numberedName& key) {
    return stored.number == key.number && stored.name.size() == key.name.size() &&
           (stored.name.data() == key.name.data() ||
            std::memcmp(stored.name.data(), key.name.data(), key.name.size() * sizeof(char16_t)) == 0);
  }
  static void assign(numberedName& stored, const numberedName& key) { stored = key; }
  static numberedName viewOf(const numberedName& stored) { return stored; }
};

template <class Key, class Value, class Keys> class reusableTable {
public:
  using view = typename Keys::view;

  // The entry of the key, made with a value of Value{} when it is not there yet; `added` says which.
  Value& findOrAdd(const view& key, bool* added = nullptr) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Keys::hash(key) & mask;; i = (i + 1) & mask) {
      slot& entry = slots_[i];
      if (entry.generation != generation_) {
        Keys::assign(entry.key, key);
        entry.value = Value{};
        entry.generation = generation_;
        ++count_;
        if (added) *added = true;
        return entry.value;
      }
      if (Keys::equal(entry.key, key)) {
        if (added) *added = false;
        return entry.value;
      }
    }
  }

  // Whether the key was new; it is in the table afterwards.
  bool insert(const view& key) {
    bool added = false;
    findOrAdd(key, &added);
    return added;
  }

  const Value* find(const view& key) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Keys::hash(key) & mask;; i = (i + 1) & mask) {
      const slot& entry = slots_[i];
      if (entry.generation != generation_) return nullptr;
      if (Keys::equal(entry.key, key)) return &entry.value;
    }
  }

  bool contains(const view& key) const { return find(key) != nullptr; }
  std::size_t size() const { return count_; }

  // Forgets every entry; the slots stay, holding what they held, to be overwritten.
  void clear() {
    count_ = 0;
    if (++generation_ != 0) return;
    for (slot& entry : slots_) entry.generation = 0; // the counter wrapped: mark every slot free
    generation_ = 1;
  }

private:
  struct slot {
    Key key{};
    Value value{};
    std::uint32_t generation = 0; // the slot is taken when it equals the table's generation
  };

  void grow() {
    std::vector<slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (slot& entry : old) {
      if (entry.generation != generation_) continue;
      std::size_t i = Keys::hash(Keys::viewOf(entry.key)) & mask;
      while (slots_[i].generation == generation_) i = (i + 1) & mask;
      slots_[i] = std::move(entry);
    }
  }

  std::vector<slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t generation_ = 1;
};

template <class Pointer> using reusablePointerSet = reusableTable<Pointer, bool, pointerKeys<Pointer>>;
template <class Pointer, class Value>
using reusablePointerMap = reusableTable<Pointer, Value, pointerKeys<Pointer>>;
// How often each name of each number has been asked for.
using reusableNameCounts = reusableTable<numberedNameKey, unsigned, numberedNameKeys>;
// The same for names that stay where they are while the table is used.
using reusableNameViewCounts = reusableTable<numberedName, unsigned, numberedNameViewKeys>;

} // namespace cvx::compiler
