// The built-in control constructs: negation, toBoolean, findAll and traps.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas {

// Succeeds when the term fails; fails when it succeeds. The term never leaves a backtrack point.
basicTypes::continuedMode _code_Not(eTree::eFormulaInfo* info, const eTree::eTerm* term,
                                    schemaParameter& parameter);
// The boolean value of the term (false 1, true 2) into the target, or onto the value stack
// without one. Commits to the term's first solution.
void code_ToBoolean(csTools::targetLocation target, eTree::eTermInfo* info, const eTree::eTerm* term,
                    schemaParameter& parameter);
// The list of the template's values over the goal's solutions into the target, or onto the value
// stack without one. A template that is not a variable is c998, with nothing emitted.
void code_FindAll(csTools::targetLocation target, eTree::eTermInfo* info, const eTree::eTerm* collected,
                  const eTree::eTerm* goal, schemaParameter& parameter);
// try <goal> catch <error> do <handler>.
basicTypes::continuedMode _code_Trap(eTree::eFormulaInfo* info, const eTree::eTerm* goal,
                                     const eTree::eLocation* error, const eTree::eTerm* handler,
                                     schemaParameter& parameter);

} // namespace cvx::compiler::Generation::builtinPredicatesCodeSchemas
