// What the rewriting and flattening walks share for passes that keep unchanged terms: the term
// whose kind's operation runs, and the answer whether the node being built would equal it.
#pragma once

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTree.h"

#include <type_traits>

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
  // The term being walked when it is a Node with exactly these fields (lists the same items),
  // otherwise a new Node made of them.
  // A conjunction made anew with the information of the one walked but other parts tells the
  // information so: the cut mode stored there was worked out from the old parts.
  template <class Node, class... Values> const eTerm* keptOrMade(const Values&... values) const {
    if (const eTerm* same = unchangedTerm<Node>([&](const Node& node) {
          return withFields(node, [&](const auto&... fields) { return (sameField(fields, values) && ...); });
        }))
      return same;
    if constexpr (std::is_same_v<Node, eTerm::andterm>) markChangedConjunction(visited_, values...);
    return makeNode<Node>(values...);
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
  // Inline: the walks make conjunctions by the thousand, most with no mode stored.
  void markChangedConjunction(const eTerm* walked, eFormulaInfo* info, const eTerm* left,
                              const eTerm* right) const {
    if (!walked || !is<eTerm::andterm>(walked)) return;
    const auto& conjunction = as<eTerm::andterm>(walked);
    if (conjunction.info == info && (conjunction.left != left || conjunction.right != right))
      info->partsChanged();
  }
  template <class A, class B> static bool sameField(const A& a, const B& b) { return a == b; }
  template <class T> static bool sameField(eList<T> a, eList<T> b) {
    return a.items == b.items && a.size() == b.size();
  }

  const eTerm* visited_ = nullptr; // the term whose kind's operation runs
};

} // namespace cvx::compiler::eTree
