// A set of creation numbers in one open-addressed table (linear probing, at most half full): the
// walk of phase 10 asks at every variable occurrence whether it met the variable before, and a
// table of nodes would allocate one per variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvx::compiler::bindAnalysis2 {

class numberSet {
public:
  // Adds the number; whether it was absent.
  bool insert(std::uint32_t number) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    std::uint64_t& slot = slots_[place(number)];
    if (slot != 0) return false;
    slot = std::uint64_t{number} + 1;
    ++used_;
    return true;
  }

  bool contains(std::uint32_t number) const { return !slots_.empty() && slots_[place(number)] != 0; }

private:
  // The slot that holds the number, or the empty slot where it would go.
  std::size_t place(std::uint32_t number) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t mixed = (std::uint64_t{number} + 1) * 0x9e3779b97f4a7c15ull;
    for (std::size_t at = static_cast<std::size_t>(mixed >> 32) & mask;; at = (at + 1) & mask)
      if (slots_[at] == 0 || slots_[at] == std::uint64_t{number} + 1) return at;
  }

  void grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const std::uint64_t s : old)
      if (s != 0) slots_[place(static_cast<std::uint32_t>(s - 1))] = s;
  }

  std::vector<std::uint64_t> slots_; // a number plus one; 0 is an empty slot
  std::size_t used_ = 0;
};

} // namespace cvx::compiler::bindAnalysis2
