// The dumper of semantic-tree graphs: every node with its alternative and fields, every
// information object with all its fields the first time it is met and as "#n" (its creation
// number) afterwards. The walk keeps its own stack, so any depth is dumped; the text depends on
// creation numbers and texts only, never on addresses.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <string>

namespace cvx::compiler::eTree {

std::u16string dumpNode(const eNode* root);
std::u16string dumpInfo(const eInfoObject* root);
// Several roots in one dump, so that objects shared between them print once.
class eTreeDumper {
public:
  eTreeDumper();
  ~eTreeDumper();
  void node(std::u16string_view label, const eNode* root);
  void info(std::u16string_view label, const eInfoObject* root);
  std::u16string text() const&;
  // The text of a dumper that is done: handed over, not copied (a deep tree's dump is large).
  std::u16string text() &&;

private:
  struct state;
  state* state_;
};

} // namespace cvx::compiler::eTree
