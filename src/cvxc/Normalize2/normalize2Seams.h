// What phase 11 needs of the passes built apart from its driver; each has a stand-in until it
// lands.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eCompilationUnit;
class eClassImplementation;
} // namespace cvx::compiler::eTree

namespace cvx::compiler {

using namespace eTree;

namespace polymorphismSeam {
// Type-library arguments, box, unbox and conversions, operator calls and unifications by type.
const eClause* _normalize(eClassImplementation* implementation, const eClause* clause);
} // namespace polymorphismSeam

} // namespace cvx::compiler
