#include "cvxc/browse/browse.h"

#include "cvxc/browse/browseETree.h"
#include "cvxc/browse/browseYTree.h"

namespace cvx::compiler::browse {

void register_YTree(const yTree::ySyntaxTree* tree) {
  browseYTree::register_YTree(tree);
}

void flush_eTree(eTree::eCompilationUnit* unit) {
  browseETree::flush(unit);
}

void flush_yTree(const yTree::ySyntaxTree* tree) {
  browseYTree::flush(tree);
}

void clear() {
  browseYTree::clear();
  browseETree::clear();
}

} // namespace cvx::compiler::browse
