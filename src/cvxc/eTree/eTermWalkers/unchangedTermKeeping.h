// What the rewriting and flattening walks share for passes that keep unchanged terms: the term
// whose kind's operation runs, and the answer whether the node being built would equal it.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {

class unchangedTermKeeping {
protected:
  // A pass that sets this gets back the term it walks, not a copy, wherever the defaults (and the
  // overrides that ask unchangedTerm) would build a node equal to it: same kind, information
  // object and parts. Only the identity of nodes differs, never their content.
  bool keepsUnchangedTerms_ = false;
  // The term being walked when it is a Node whose fields pass `same`; nullptr otherwise.
  template <class Node, class Same> const eTerm* unchangedTerm(Same&& same) const {
    if (!keepsUnchangedTerms_ || !visited_ || !is<Node>(visited_) || !same(as<Node>(visited_)))
      return nullptr;
    return visited_;
  }
  // The walk enters a term: it becomes the visited one; the one it replaces is handed back to
  // leaveTerm once the term's operation is done.
  const eTerm* enterTerm(const eTerm* term) {
    const eTerm* outer = visited_;
    visited_ = term;
    return outer;
  }
  void leaveTerm(const eTerm* outer) { visited_ = outer; }

private:
  const eTerm* visited_ = nullptr; // the term whose kind's operation runs
};

} // namespace cvx::compiler::eTree
