// Rebuilding a type expression bottom-up without machine recursion: the walk keeps its own stack
// of frames. A rule decides per node whether it answers at once (a leaf: its children are not
// visited) or wants the node's children rewritten first and then rebuilds the node from them.
// Children are visited left to right: the arguments of an application or arrow type, then an
// arrow's result; formal names, box types and object types have their inner types as children.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <span>

namespace cvx::compiler::eTree {

class eTypeRewriteRule {
public:
  // True with `result` set when the node is answered without visiting its children.
  virtual bool leaf(const eTypeExpression* type, const eTypeExpression*& result) = 0;
  // The node rebuilt from its rewritten children (in the order above).
  virtual const eTypeExpression* rebuild(const eTypeExpression* type,
                                         std::span<const eTypeExpression* const> children);
  // True when the node may stand for itself when every child came back as it was: the walk then
  // answers the node instead of rebuilding an equal copy.
  virtual bool keepsUnchanged(const eTypeExpression*) const { return false; }
  // True for the nodes built of other types (formal names, applications, arrow, box and object
  // types), which most rules rebuild from their children rather than answer as leaves.
  static bool isBuiltOfTypes(const eTypeExpression* type);

protected:
  ~eTypeRewriteRule() = default;
};

const eTypeExpression* rewriteType(const eTypeExpression* root, eTypeRewriteRule& rule);

// The children of a node that the walk visits (for rules that need them).
void typeChildren(const eTypeExpression* type, std::vector<const eTypeExpression*>& children);

} // namespace cvx::compiler::eTree
