// A set of creation numbers: the walk of phase 10 asks at every variable occurrence whether it met
// the variable before.
#pragma once

#include "cvxc/eTree/creationNumberTable.h"

#include <cstdint>

namespace cvx::compiler::bindAnalysis2 {

class numberSet {
public:
  // Adds the number; whether it was absent.
  bool insert(std::uint32_t number) { return table_.insert(number).second; }

  bool contains(std::uint32_t number) const { return table_.find(number) != nullptr; }

  // Room for `count` numbers without growing.
  void reserve(std::size_t count) { table_.reserve(count); }

private:
  struct nothing {};
  creationNumberTable<nothing> table_;
};

} // namespace cvx::compiler::bindAnalysis2
