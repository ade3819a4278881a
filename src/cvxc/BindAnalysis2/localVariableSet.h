// A set of a clause's variables by their local numbers (0, 1, 2, ... in the order the walk of
// phase 10 first meets them), as a value shared between alternatives. The first 64 numbers are
// the bits of one word held in the value itself, so that for most clauses adding, asking and
// intersecting are single word operations that make nothing. Higher numbers go in 64-bit words,
// one per block of 64 numbers, kept in a persistent tree by block: a clause of many variables
// copies one path per added number and intersects shared subtrees whole.
#pragma once

#include "cvxc/BindAnalysis2/persistentTree.h"

#include <cstdint>

namespace cvx::compiler::bindAnalysis2 {

class localVariableSet {
public:
  bool contains(std::uint32_t number) const {
    if (number < wordBits) return (low_ >> number) & 1u;
    const std::uint64_t* word = high_.find(number / wordBits);
    return word && ((*word >> (number % wordBits)) & 1u);
  }

  // The set with the number.
  localVariableSet with(std::uint32_t number) const {
    localVariableSet result = *this;
    if (number < wordBits) {
      result.low_ |= std::uint64_t{1} << number;
    } else {
      result.high_ = high_.insert(number / wordBits, std::uint64_t{1} << (number % wordBits),
                                  [](std::uint64_t old, std::uint64_t bit) { return old | bit; });
    }
    return result;
  }

  // The numbers both sets hold.
  static localVariableSet intersect(const localVariableSet& first, const localVariableSet& second) {
    localVariableSet result;
    result.low_ = first.low_ & second.low_;
    result.high_ =
        blocks::intersect(first.high_, second.high_, [](std::uint64_t a, std::uint64_t b) { return a & b; });
    return result;
  }

  // The same words: the same numbers (sets of many numbers with equal numbers may still compare
  // unequal when their blocks were made apart).
  friend bool operator==(const localVariableSet& a, const localVariableSet& b) {
    return a.low_ == b.low_ && a.high_ == b.high_;
  }

private:
  static constexpr std::uint32_t wordBits = 64;
  struct byBlock {
    bool operator()(std::uint32_t a, std::uint32_t b) const { return a < b; }
  };
  using blocks = persistentTree<std::uint32_t, std::uint64_t, byBlock>;

  std::uint64_t low_ = 0;
  blocks high_;
};

} // namespace cvx::compiler::bindAnalysis2
