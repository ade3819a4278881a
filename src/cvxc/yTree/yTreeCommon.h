// Common ground of the syntax-tree model: the cursor type every node carries, the list type (from
// the builder interface, which the parser shares), and the tests that tell a node's alternative
// (`is`) and view it as that alternative (`as`). Include yTree.h for the whole model.
#pragma once

#include "cvxc/compiler/basicTypes/basicTypes.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"
#include "runtimeCore/symbolTable.h"

#include <cassert>
#include <string_view>

namespace cvx::compiler::yTree {

using yCursor = basicTypes::cursor;
using yText = std::u16string_view; // a text in the tree's memory, as long-lived as the tree
using ySymbol = runtime::Symbol;

// Alternatives of a choice type derive from it and carry `static constexpr Kind tag`.
template <class Alternative, class Base> bool is(const Base* node) {
  return node->kind == Alternative::tag;
}

template <class Alternative, class Base> const Alternative& as(const Base* node) {
  assert(node->kind == Alternative::tag);
  return static_cast<const Alternative&>(*node);
}

} // namespace cvx::compiler::yTree
