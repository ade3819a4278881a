// The services type analysis gives the semantic tree: equality without binding and the subtype
// test, which the tree tools of every phase ask for.
#pragma once

#include "cvxc/eTree/treeServices.h"

namespace cvx::compiler::typeAnalysis {

void addTreeServices(eTree::treeServices& services);

} // namespace cvx::compiler::typeAnalysis
