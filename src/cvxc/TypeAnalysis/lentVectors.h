// Working vectors lent to a call and taken back, emptied but with their room, when it ends. The
// solver's passes build the same short lists many times per clause; a vector kept from an earlier
// pass has already grown to what such a list needs, so the pass allocates nothing. A nested or
// reentering call borrows another vector. At most `kept` vectors of a type wait, and one that grew
// past `largest` pieces goes back to the allocator, so that one big clause does not hold its
// memory for the rest of the run.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace cvx::compiler::lentVectors {

template <class T> class lentVector {
public:
  lentVector() {
    std::vector<std::vector<T>>& waiting = spares();
    if (waiting.empty()) return;
    items_ = std::move(waiting.back());
    waiting.pop_back();
  }
  ~lentVector() {
    std::vector<std::vector<T>>& waiting = spares();
    if (waiting.size() == kept || items_.capacity() > largest) return;
    items_.clear();
    if (waiting.capacity() == 0) waiting.reserve(kept);
    waiting.push_back(std::move(items_));
  }
  lentVector(const lentVector&) = delete;
  lentVector& operator=(const lentVector&) = delete;

  std::vector<T>& operator*() { return items_; }
  std::vector<T>* operator->() { return &items_; }

  static constexpr std::size_t kept = 32;
  static constexpr std::size_t largest = 4096;

private:
  static std::vector<std::vector<T>>& spares() {
    static thread_local std::vector<std::vector<T>> waiting;
    return waiting;
  }
  std::vector<T> items_;
};

} // namespace cvx::compiler::lentVectors
