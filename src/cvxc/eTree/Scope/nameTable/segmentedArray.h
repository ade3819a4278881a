// An append-only array of trivially copyable items that reaches its size without copying a large
// block: the first segment grows by doubling up to `segmentItems` items, and every later item goes
// into another segment of that many. A table that ends with n items thus leaves behind at most
// one first segment's worth of old blocks (given back to the memory resource), where an array
// grown by doubling leaves about n items' worth; in a region, which keeps what it hands out, the
// old copies of the largest scopes' tables were a large share of the semantic tree.
//
// Item i lies at segments_[i / segmentItems][i % segmentItems]: one read of the segment list more
// than a plain array.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <type_traits>
#include <vector>

namespace cvx::compiler::eTree {

template <typename T, unsigned SegmentShift = 10> class segmentedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "segments are copied and released as plain memory");

public:
  static constexpr std::uint32_t segmentItems = 1u << SegmentShift;

  explicit segmentedArray(std::pmr::memory_resource* memory) : segments_(memory) {}
  segmentedArray(const segmentedArray&) = delete;
  segmentedArray& operator=(const segmentedArray&) = delete;
  ~segmentedArray() {
    for (std::size_t s = 0; s < segments_.size(); ++s)
      resource()->deallocate(segments_[s], itemsOfSegment(s) * sizeof(T), alignof(T));
  }

  std::uint32_t size() const { return size_; }
  std::pmr::memory_resource* resource() const { return segments_.get_allocator().resource(); }

  T& operator[](std::uint32_t i) { return segments_[i >> SegmentShift][i & (segmentItems - 1)]; }
  const T& operator[](std::uint32_t i) const { return segments_[i >> SegmentShift][i & (segmentItems - 1)]; }

  void push_back(const T& item) {
    if (size_ == capacity_) grow();
    ::new (&(*this)[size_]) T(item);
    ++size_;
  }

  // Makes room for `items` in all without moving an item again: the first segment takes up to a
  // segment's worth at once (moving what it holds once), the rest comes in whole segments as
  // before. A table whose size is known before it is filled so skips the first segment's
  // doublings and leaves no old copies in its region.
  void reserve(std::uint32_t items) {
    const std::uint32_t first = items < segmentItems ? items : segmentItems;
    if (first > capacity_) resizeFirstSegment(first);
  }

  // Visits every item in order; `visit(const T&)` returns false to stop.
  template <typename Visit> bool each(Visit&& visit) const {
    for (std::uint32_t start = 0; start < size_; start += segmentItems) {
      const T* segment = segments_[start >> SegmentShift];
      const std::uint32_t end = size_ - start < segmentItems ? size_ - start : segmentItems;
      for (std::uint32_t i = 0; i < end; ++i) {
        if (!visit(segment[i])) return false;
      }
    }
    return true;
  }

private:
  std::uint32_t itemsOfSegment(std::size_t s) const {
    return s == 0 && capacity_ < segmentItems ? capacity_ : segmentItems;
  }

  void grow() {
    if (capacity_ >= segmentItems) {
      segments_.push_back(static_cast<T*>(resource()->allocate(segmentItems * sizeof(T), alignof(T))));
      capacity_ += segmentItems;
      return;
    }
    // The first segment doubles (from one item, or from what was reserved), moving its items; it
    // never outgrows a segment.
    const std::uint32_t doubled = capacity_ ? capacity_ * 2 : 1;
    resizeFirstSegment(doubled < segmentItems ? doubled : segmentItems);
  }

  // The first segment, while it is the only one, holds `items` (more than it holds now).
  void resizeFirstSegment(std::uint32_t items) {
    T* block = static_cast<T*>(resource()->allocate(items * sizeof(T), alignof(T)));
    if (segments_.empty()) {
      segments_.push_back(block);
    } else {
      std::memcpy(static_cast<void*>(block), segments_[0], size_ * sizeof(T));
      resource()->deallocate(segments_[0], capacity_ * sizeof(T), alignof(T));
      segments_[0] = block;
    }
    capacity_ = items;
  }

  std::pmr::vector<T*> segments_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

} // namespace cvx::compiler::eTree
