// A vector that keeps its first N elements inside the object and moves to the heap only when it
// grows beyond them. Look-up results are short lists: with four inline entries a look-up that
// finds up to four declarations allocates nothing.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

namespace cvx::compiler::eTree {

template <typename T, std::size_t N = 4> class smallVector {
public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  smallVector() = default;
  smallVector(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }
  smallVector(const smallVector& other) {
    reserve(other.size_);
    for (const T& v : other) push_back(v);
  }
  smallVector(smallVector&& other) noexcept { takeFrom(other); }
  smallVector& operator=(const smallVector& other) {
    if (this != &other) {
      clear();
      reserve(other.size_);
      for (const T& v : other) push_back(v);
    }
    return *this;
  }
  smallVector& operator=(smallVector&& other) noexcept {
    if (this != &other) {
      release();
      takeFrom(other);
    }
    return *this;
  }
  ~smallVector() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Whether the elements still live inside the object.
  bool isInline() const { return data_ == inlineData(); }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <typename... Args> T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // The argument may be an element of this vector: make the new element before moving.
      T made(std::forward<Args>(args)...);
      reserve(capacity_ * 2);
      return *::new (static_cast<void*>(data_ + size_++)) T(std::move(made));
    }
    return *::new (static_cast<void*>(data_ + size_++)) T(std::forward<Args>(args)...);
  }
  void pop_back() { data_[--size_].~T(); }
  // Removes the element at `at`; the ones after it move up one place, in order.
  void erase(T* at) {
    for (T* next = at + 1; next != end(); ++at, ++next) *at = std::move(*next);
    pop_back();
  }
  void append(const smallVector& other) {
    reserve(size_ + other.size_);
    for (const T& v : other) push_back(v);
  }

  void reserve(std::size_t wanted) {
    if (wanted <= capacity_) return;
    T* fresh = std::allocator<T>().allocate(wanted);
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
      data_[i].~T();
    }
    if (!isInline()) std::allocator<T>().deallocate(data_, capacity_);
    data_ = fresh;
    capacity_ = wanted;
  }

  void clear() {
    for (std::size_t i = 0; i < size_; ++i) data_[i].~T();
    size_ = 0;
  }

  // Keeps, in order, the elements that `keep` accepts.
  template <typename Keep> void filter(Keep&& keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (!keep(data_[i])) continue;
      if (kept != i) data_[kept] = std::move(data_[i]);
      ++kept;
    }
    for (std::size_t i = kept; i < size_; ++i) data_[i].~T();
    size_ = kept;
  }

private:
  T* inlineData() { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* inlineData() const { return std::launder(reinterpret_cast<const T*>(inline_)); }

  void release() {
    clear();
    if (!isInline()) std::allocator<T>().deallocate(data_, capacity_);
    data_ = inlineData();
    capacity_ = N;
  }

  void takeFrom(smallVector& other) {
    if (other.isInline()) {
      for (std::size_t i = 0; i < other.size_; ++i) {
        ::new (static_cast<void*>(data_ + i)) T(std::move(other.data_[i]));
      }
      size_ = other.size_;
      other.clear();
      return;
    }
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = other.inlineData();
    other.size_ = 0;
    other.capacity_ = N;
  }

  alignas(T) unsigned char inline_[sizeof(T) * N];
  T* data_ = inlineData();
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
};

} // namespace cvx::compiler::eTree
