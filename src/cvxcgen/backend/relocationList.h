// relocationList: the relocations of one segment, in order. A unit makes thousands of small
// sections with a few relocations each (descriptors), so the first few lie in the object file's
// pool, which needs no allocation of its own; a longer list moves to the heap and grows there.
#pragma once

#include "cvxcgen/backend/bumpPool.h"
#include "cvxcgen/backend/referedEntity.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

namespace cvx::cgen {

class relocationList {
public:
  static constexpr uint32_t inPool = 4;

  relocationList() = default;
  relocationList(const relocationList&) = delete;
  relocationList& operator=(const relocationList&) = delete;
  ~relocationList() {
    if (onHeap_) delete[] data_;
  }

  // `pool` gives the room for the first few; it must outlive the list.
  void push_back(const Relocation& relocation, bumpPool* pool) {
    if (size_ == capacity_) grow(pool);
    data_[size_++] = relocation;
  }
  void append(std::span<const Relocation> relocations, bumpPool* pool) {
    while (capacity_ - size_ < relocations.size()) grow(pool);
    // one by one: a block has a few
    for (const Relocation& relocation : relocations) data_[size_++] = relocation;
  }
  // Removes every relocation the predicate holds for, keeping the order of the rest.
  template <class Predicate> void eraseIf(Predicate&& predicate) {
    size_ = static_cast<uint32_t>(std::remove_if(data_, data_ + size_, predicate) - data_);
  }
  std::span<const Relocation> view() const { return {data_, size_}; }
  uint32_t size() const { return size_; }

private:
  void grow(bumpPool* pool) {
    if (capacity_ == 0) {
      data_ = static_cast<Relocation*>(pool->take(inPool * sizeof(Relocation), alignof(Relocation)));
      capacity_ = inPool;
      return;
    }
    const uint32_t capacity = 2 * capacity_;
    auto* larger = new Relocation[capacity];
    std::copy(data_, data_ + size_, larger);
    if (onHeap_) delete[] data_; // the pool's room stays with the pool
    data_ = larger;
    capacity_ = capacity;
    onHeap_ = true;
  }

  Relocation* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  bool onHeap_ = false;
};

} // namespace cvx::cgen
