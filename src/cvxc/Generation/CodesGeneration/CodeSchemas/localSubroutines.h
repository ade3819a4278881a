// Local subroutines: a term a clause reaches from several places, coded once after the clause body
// (under size optimisation an earlier pass marks such term references and lists them in the clause
// information). Each gets a local label; every place that uses the term calls it with a local call,
// and it returns with a local return. Shape of one subroutine:
//   [program counter (first subroutine of the clause), start line,] entry(L, P), no stack
//   optimisation, the term's code, [end line,] [return(P), when control reaches the end]
// P is a pointer-size temporary that holds the return address when a cut inside the term may reset
// the machine stack; otherwise the address stays on the stack.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::eTree {
class eTypeExpression;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::localSubroutines {

// Before the body: each listed reference (in registration order) gets its estimated continued mode
// and a new label.
void registerLocalSubroutineAll(eTree::eClauseInfo* clause, const schemaParameter& parameter);
// How control leaves the term's code, computed without emitting anything.
basicTypes::continuedMode _ls_Calculate(const eTree::eTerm* term, const schemaParameter& parameter);
basicTypes::continuedMode _ls_Calculate_eTypeExpression(const eTree::eTypeExpression* type);
// The label of a registered reference; an exception naming the reference for any other.
cgen::LocalLabel* _getLocalSubroutineReference(const eTree::eTermReferenceInfo* reference);
bool areLocalSubroutinePresent();
// After the clause's epilogue: every registered subroutine, in registration order.
void code_LocalSubroutineAll(schemaParameter& parameter);
// The clause is done: no subroutine is registered, the start of the subroutines not yet reported.
void reset();

} // namespace cvx::compiler::Generation::localSubroutines
