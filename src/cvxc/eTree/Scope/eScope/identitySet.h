// A set of identities (addresses, or any small hashable value) for the look-up's result lists and
// scope checks: searched in place while it holds few, which is the common case and allocates
// nothing, and kept in a hash set beyond, so that a list of very many declarations is handled in
// time linear in it. Only membership is asked, never an order, so addresses decide nothing that
// reaches the output.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"

#include <cstddef>
#include <unordered_set>

namespace cvx::compiler::eTree {

template <class Identity> class identitySetOf {
public:
  // Adds the identity; false when it was there already.
  bool insert(const Identity& identity) {
    if (contains(identity)) return false;
    if (!many_.empty()) {
      many_.insert(identity);
    } else if (few_.size() < searchedInPlace) {
      few_.push_back(identity);
    } else {
      many_.insert(few_.begin(), few_.end());
      many_.insert(identity);
    }
    return true;
  }
  bool contains(const Identity& identity) const {
    if (!many_.empty()) {
      ++probes_;
      return many_.contains(identity);
    }
    for (const Identity& known : few_) {
      ++probes_;
      if (known == identity) return true;
    }
    return false;
  }
  // The identities compared or hashed so far, to show that the work stays linear.
  std::size_t probes() const { return probes_; }

private:
  static constexpr std::size_t searchedInPlace = 16;
  smallVector<Identity, searchedInPlace> few_;
  std::unordered_set<Identity> many_;
  mutable std::size_t probes_ = 0;
};

using identitySet = identitySetOf<const void*>;

} // namespace cvx::compiler::eTree
