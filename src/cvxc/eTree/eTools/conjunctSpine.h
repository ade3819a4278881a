// The conjuncts of a conjunction's spine, in order, with shared terms on the spine looked
// through. The spine is walked with an explicit stack (right operands wait while the left ones
// are split first), so a conjunction of any length costs no machine frame per conjunct.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

template <typename Parts> void appendConjuncts(const eTerm* term, Parts& parts) {
  smallVector<const eTerm*, 16> pending{term};
  while (!pending.empty()) {
    const eTerm* t = pending.back();
    pending.pop_back();
    while (is<eTerm::termreference>(t)) t = as<eTerm::termreference>(t).info->term();
    if (is<eTerm::andterm>(t)) {
      pending.push_back(as<eTerm::andterm>(t).right);
      pending.push_back(as<eTerm::andterm>(t).left);
    } else {
      parts.push_back(t);
    }
  }
}

} // namespace cvx::compiler::eTree::eTools
