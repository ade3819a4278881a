// Literal and functor matches: the value at a location must equal a literal, or the term at a
// location must have a functor. A failed test leaves by a jump to the enclosing inline region's
// label (when the match is one of its tests), by the fail routine, or, for a must-unify, by
// run-time error 333 that shows both sides.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {
class eUnifyTermInfo;
}

namespace cvx::compiler::Generation::matchCodeSchemas {

void code_LiteralMatch(eTree::eUnifyTermInfo* info, const eTree::eLocation* location,
                       const eTree::eLiteral* literal, schemaParameter& parameter);
void code_FunctorMatch(eTree::eUnifyTermInfo* info, const eTree::eLocation* location,
                       const eTree::eFunctor* functor, schemaParameter& parameter);

} // namespace cvx::compiler::Generation::matchCodeSchemas
