// Questions of the control schemas about terms.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/controlSchemaTools.h"

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"

namespace cvx::compiler::Generation::controlSchemaTools {

// Any other kind of term, a conjunction of such terms included, counts as having code;
// canSucceedAfterCut takes a true answer as proof that there is no cut.
bool noCodesForTerm(const eTree::eTerm* term) {
  if (eTree::is<eTree::eTerm::noterm>(term)) return true;
  return eTree::is<eTree::eTerm::succeedterm>(term) &&
         !eTree::as<eTree::eTerm::succeedterm>(term).info->needsCodesGeneration();
}

} // namespace cvx::compiler::Generation::controlSchemaTools
