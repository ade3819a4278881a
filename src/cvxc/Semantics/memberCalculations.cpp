// The calculations step 03 makes over every member of the run's scopes, in their order: the
// attributes of each member, then the value of each constant, then the semantics of each domain.
// The members are read once: the walk that calculates the attributes also notes the constants and
// the domains, so that the later calculations go straight to them. The calculations add neither
// constants nor domains that still need their semantics (an inline domain made on the way gets
// them when it is made), so the noted lists are those a walk of its own would find.
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Semantics/unitScopes.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"

#include <vector>

namespace cvx::compiler::semanticCalculate {

using namespace eTree;

void memberCalculations_eCompilationUnit(phase4Context& context, bool implementationsRun) {
  std::vector<eConstantInfo*> constants;
  std::vector<eDomainInfo*> domains;
  for (const eMemberDeclaration* member : passMembers(context.unit, implementationsRun)) {
    attributesSemantic_eMemberDeclaration(member);
    if (is<eMemberDeclaration::constant>(member))
      constants.push_back(static_cast<eConstantInfo*>(member->info));
    else if (is<eMemberDeclaration::domain>(member))
      if (auto* info = member->info->asDomainInfo()) domains.push_back(info);
  }
  for (eConstantInfo* constant : constants) constantSemantic(context, *constant);
  for (eDomainInfo* domain : domains) domainSemantic(*domain);
}

} // namespace cvx::compiler::semanticCalculate
