// Functor names before type analysis has chosen a declaration.

#include "cvxc/BindAnalysis/functorNames.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

bool namesFunctor(const eTerm* applied) {
  if (eTools::isFunctorName(applied)) return true;
  if (!is<eTerm::namedterm>(applied)) return false;
  const eSelector* selector = as<eTerm::namedterm>(applied).selector;
  if (!selector || !selector->info || selector->info->_tryGetMemberDeclaration()) return false;
  const eList<eMemberDeclaration> candidates = selector->info->_getMemberDeclarationList();
  if (candidates.empty()) return false;
  for (const eMemberDeclaration* candidate : candidates)
    if (!is<eMemberDeclaration::functor>(candidate)) return false;
  return true;
}

} // namespace cvx::compiler::bindAnalysis
