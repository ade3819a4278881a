// If-then-else: the condition runs once; on success the construct commits to its first solution
// and the then part runs, on failure the else part.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::ifThenElseCodeSchema {

basicTypes::continuedMode _code_IfThenElse(eTree::eFormulaInfo* info, const eTree::eTerm* condition,
                                           const eTree::eTerm* thenPart, const eTree::eTerm* elsePart,
                                           schemaParameter& parameter);

} // namespace cvx::compiler::Generation::ifThenElseCodeSchema
