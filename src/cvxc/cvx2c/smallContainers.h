// Containers for the walks over type expressions: the first few entries live inside the object,
// so the common short walk allocates nothing; longer ones spill to the heap and stay linear.
#pragma once

#include <array>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::cvx2c {

// A stack of pointers, last in first out.
template <class Pointer, std::size_t InlineCount = 16> class smallStack {
public:
  smallStack() = default;
  explicit smallStack(Pointer first) { push(first); }
  bool empty() const { return size_ == 0; }
  [[gnu::always_inline]] void push(Pointer entry) {
    if (size_ < InlineCount)
      inline_[size_] = entry;
    else
      spilled_.push_back(entry);
    ++size_;
  }
  Pointer pop() {
    --size_;
    if (size_ < InlineCount) return inline_[size_];
    Pointer entry = spilled_.back();
    spilled_.pop_back();
    return entry;
  }

private:
  std::array<Pointer, InlineCount> inline_; // the first size_ entries are set
  std::vector<Pointer> spilled_;
  std::size_t size_ = 0;
};

// A set of pointers: a few are compared one by one, more go to a hash set.
template <class Pointer, std::size_t InlineCount = 8> class smallPointerSet {
public:
  // Whether the pointer was not in the set before; it is in it afterwards.
  bool insert(Pointer entry) {
    for (std::size_t i = 0; i < count_; ++i)
      if (inline_[i] == entry) return false;
    if (!spilled_.empty() || count_ == InlineCount) return spilled_.insert(entry).second;
    inline_[count_++] = entry;
    return true;
  }

  // Calls `visit` with every pointer of the set.
  template <class Visit> void forEach(Visit&& visit) const {
    for (std::size_t i = 0; i < count_; ++i) visit(inline_[i]);
    for (Pointer entry : spilled_) visit(entry);
  }

private:
  std::array<Pointer, InlineCount> inline_; // the first count_ entries are set
  std::size_t count_ = 0;
  std::unordered_set<Pointer> spilled_;
};

// A list that keeps its storage from one scope to the next. Appending is inline (std::vector's
// push_back was a call per entry); the storage grows out of line, doubling.
template <class Entry> class reusableList {
public:
  void clear() { size_ = 0; }
  [[gnu::always_inline]] void push(const Entry& entry) {
    if (size_ == storage_.size()) [[unlikely]]
      grow();
    storage_[size_++] = entry;
  }
  std::size_t size() const { return size_; }
  Entry& operator[](std::size_t i) { return storage_[i]; }
  Entry* begin() { return storage_.data(); }
  Entry* end() { return storage_.data() + size_; }

private:
  [[gnu::noinline]] void grow() { storage_.resize(storage_.size() * 2 + 64); }

  std::vector<Entry> storage_; // the first size_ entries are set
  std::size_t size_ = 0;
};

} // namespace cvx::compiler::cvx2c
