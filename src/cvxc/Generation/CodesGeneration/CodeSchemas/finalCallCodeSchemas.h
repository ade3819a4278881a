// Calls that end a clause coded as tail or final calls, which reuse the caller's frame.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::Generation::finalCallCodeSchemas {

// The tail or final call mode recorded for the call site when the clause and the call allow it,
// decided once per call site (a refused mode is removed); nullopt for a normal call.
std::optional<eTree::eApplicationInfo::lastCallOptimizationMode>
_tryCalculateOptimizedCallMode(eTree::eApplicationInfo* info, const eTree::eMemberDeclaration* member,
                               const genTools::call_Attributes& attributes, const schemaParameter& parameter);
// Codes the call as a tail or final call when the clause allows it and gives its continued mode;
// nullopt, with nothing emitted, for a call that is coded as a normal call.
std::optional<basicTypes::continuedMode> _tryCode_MemberOptimized(eTree::eApplicationInfo* info,
                                                                  const eTree::eMemberDeclaration* member,
                                                                  const eTree::eTerm* called,
                                                                  const genTools::call_Attributes& attributes,
                                                                  schemaParameter& parameter);

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
