// Tail and final calls: not coded yet, so every call that ends a clause is a normal call, which
// is always correct (it only keeps the frame longer).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallCodeSchemas.h"

namespace cvx::compiler::Generation::finalCallCodeSchemas {

std::optional<basicTypes::continuedMode>
_tryCode_MemberOptimized(eTree::eApplicationInfo*, const eTree::eMemberDeclaration*, const eTree::eTerm*,
                         const genTools::call_Attributes&, schemaParameter&) {
  return std::nullopt;
}

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
