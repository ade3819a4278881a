// The attributes of every member of the run's scopes but facts, and those of the arguments of its
// type, are calculated once the members are linked: an inline argument gets its size, a format
// string its checks. Delayed members are passed over.
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTools/eAccessors.h"

namespace cvx::compiler::semanticCalculate {

using namespace eTree;

void attributesSemantic_eMemberDeclaration(const eMemberDeclaration* member) {
  if (eTools::_tryGetFactInfo(member)) return;
  eMemberInfo* info = member->info;
  // The linker noted most members to have nothing to calculate: their types are not read again.
  if (!info->isDelayed() && !info->hasNoAttributesToCalculate()) info->calculateAttributes(member);
}

} // namespace cvx::compiler::semanticCalculate
