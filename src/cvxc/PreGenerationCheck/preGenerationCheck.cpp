// The driver of phase 15: one constructors check and one common pass per class implementation,
// each a fresh object, working in the file region where the implementation's clauses live.
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"

#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/PreGenerationCheck/constructorsCheck.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"

namespace cvx::compiler::preGenerationCheck {

void check(eTree::eCompilationUnit* unit, eTree::earlierClauseNodes* earlier,
           eTree::earlierClauseNodes* older) {
  eTree::regionGuard guard(eTree::fileRegion());
  if (earlier) earlier->restart();
  if (older) older->restart();
  unit->_getClassImplementation_nd([earlier, older](eTree::eClassImplementation* implementation) {
    auto* scope = static_cast<eTree::eClassImplementationScope*>(implementation);
    constructorsCheck(scope).doPreGenerationCheck();
    commonPass(scope, earlier, older).doPreGenerationCheck();
    return true;
  });
}

} // namespace cvx::compiler::preGenerationCheck
