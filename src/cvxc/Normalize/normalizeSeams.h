// What phase 8 needs of the passes built apart from it: the expression reducer that checks
// declarations and reduces each normalised clause, and the extraction of anonymous predicates,
// which has a stand-in until it lands.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eCompilationUnit;
class eClassImplementation;
} // namespace cvx::compiler::eTree

namespace cvx::compiler {

using namespace eTree;

namespace expressionsReductionSeam {
// Checks every declaration of the scopes of the run.
void reduceDeclarationAll(eCompilationUnit& unit, bool implementationsRun);
// The clause reduced; a clause in error comes back unchanged.
const eClause* _reduceClause(const eClause* clause, eClassImplementation* implementation);
} // namespace expressionsReductionSeam

namespace anonymousPredicateSeam {
struct extracted {
  eList<eTerm> arguments;
  const eTerm* result;
  const eTerm* body;
};
// The head arguments, return value and body with their anonymous predicates made into references
// to generated predicates of the implementation.
extracted extract(eClassImplementation* implementation, eClauseInfo& clause, eList<eTerm> arguments,
                  const eTerm* result, const eTerm* body);
} // namespace anonymousPredicateSeam

} // namespace cvx::compiler
