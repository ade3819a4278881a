// try <goal> finally <always>: the always part runs exactly once after the goal, whether the goal
// succeeded, failed or raised an error; then the construct succeeds, fails or raises the same error
// object again as the goal did.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::Generation::finallyCodeSchema {

basicTypes::continuedMode _code_Finally(eTree::eFormulaInfo* info, const eTree::eTerm* goal,
                                        const eTree::eTerm* always, schemaParameter& parameter);
// The cuts of the goal that must cut the clause (or the enclosing cut scope) after the goal has
// been left: a flag (set to 0 here) that they set to 1. None when the goal leaves points, never
// succeeds after a cut or holds no cut.
std::optional<schemaParameter::cutRegistration> _prepareCutRegistrationInfo_forTerm(const eTree::eTerm* goal);

} // namespace cvx::compiler::Generation::finallyCodeSchema
