// The terms nested directly in a term, read from the model's table: its term fields, the elements
// of its term lists and the branches of its cases, in field order. For walks that keep their own
// stack of terms still to visit.
#pragma once

#include "cvxc/eTree/eTreeFieldWalk.h"

#include <type_traits>

namespace cvx::compiler::eTree::eTools {

// The nested terms of `node`, a term as the struct of its alternative (a walk that has already
// dispatched on the kind).
template <class Node, class Use> void forEachNestedTermOf(const Node& node, Use&& use) {
  forEachField(node, [&]<class Field>(const char*, const Field& field) {
    if constexpr (std::is_same_v<Field, const eTerm*>) {
      use(field);
    } else if constexpr (std::is_same_v<Field, eList<eTerm>>) {
      for (const eTerm* element : field) use(element);
    } else if constexpr (std::is_same_v<Field, const eList<eTerm>*>) {
      if (field)
        for (const eTerm* element : *field) use(element);
    } else if constexpr (std::is_same_v<Field, eList<eCaseMatch>>) {
      for (const eCaseMatch* match : field) use(match->branch);
    }
  });
}

template <class Use> void forEachNestedTerm(const eTerm* term, Use&& use) {
  withTermAlternative(term, [&]<class Node>(const Node& node) {
    if constexpr (std::is_base_of_v<eTerm, Node> && !std::is_same_v<Node, eTerm>)
      forEachNestedTermOf(node, use);
  });
}

} // namespace cvx::compiler::eTree::eTools
