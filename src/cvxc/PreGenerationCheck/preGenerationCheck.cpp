// The driver of phase 15: one constructors check and one common pass per class implementation,
// each a fresh object, working in the file region where the implementation's clauses live.
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"

#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/PreGenerationCheck/constructorsCheck.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"

namespace cvx::compiler::preGenerationCheck {

void check(eTree::eCompilationUnit* unit) {
  eTree::regionGuard guard(eTree::fileRegion());
  unit->_getClassImplementation_nd([](eTree::eClassImplementation* implementation) {
    auto* scope = static_cast<eTree::eClassImplementationScope*>(implementation);
    constructorsCheck(scope).doPreGenerationCheck();
    commonPass(scope).doPreGenerationCheck();
    return true;
  });
}

} // namespace cvx::compiler::preGenerationCheck
