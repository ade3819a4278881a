/*
 * Forwards the driver's calls to the two walkers, one for semantic trees and one for syntax trees.
 * Clearing resets both, since a flush of the semantic tree also writes the registered syntax
 * trees.
 */
#include "cvxc/browse/browse.h"

#include "cvxc/browse/browseETree.h"
#include "cvxc/browse/browseYTree.h"

namespace cvx::compiler::browse {

void register_YTree(const yTree::ySyntaxTree* tree) {
  browseYTree::register_YTree(tree);
}

void flush_eTree(eTree::eCompilationUnit* unit, const runStamps& stamps) {
  browseETree::flush(unit, stamps);
}

void flush_yTree(const yTree::ySyntaxTree* tree, const runStamps& stamps) {
  browseYTree::flush(tree, stamps);
}

void clear() {
  browseYTree::clear();
  browseETree::clear();
}

} // namespace cvx::compiler::browse
