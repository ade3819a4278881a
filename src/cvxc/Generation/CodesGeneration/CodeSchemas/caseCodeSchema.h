// Case constructs: a multi-way branch on the value at a location. A complete case over a functor
// domain of at least 4 functors without an else part jumps through a table of the actions'
// addresses in ".rdata"; any other case tests its alternatives in turn.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::caseCodeSchema {

basicTypes::continuedMode _code_CommonCase(eTree::eBaseInfo* info, const eTree::eLocation* location,
                                           eTree::eList<eTree::eCaseMatch> alternatives,
                                           const eTree::eTerm* elsePart, schemaParameter& parameter);
// A table is used for a domain of `functors` functors: no else part, at least 4 functors and one
// alternative for each.
bool useJumpTable(std::int32_t functors, std::size_t alternatives, const eTree::eTerm* elsePart);

} // namespace cvx::compiler::Generation::caseCodeSchema
