#include "cvxc/BindAnalysis/usageBinder.h"

#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/symbolTable.h"

namespace cvx::compiler::bindAnalysis {

bool usageBinder::isVariableNameOK_boundnessOperation(eSymbol name) {
  static const eSymbol anonymous = runtime::InsertSymbol(u"_");
  static const eSymbol ellipsis = runtime::InsertSymbol(u"...");
  return name != anonymous && name != ellipsis;
}

void usageBinder::visit_boundnessOperation(eBoundnessInfo*, eVariableInfo* variable, eName name) {
  if (!isVariableNameOK_boundnessOperation(name.symbol)) return;
  usageListener_(mkLocation::variablename(variable, name), usageContext::uc_boundnessoperation);
}

// The location is reported as a whole; the walk does not go into it.
void usageBinder::visit_eLocation(const eLocation* location) {
  usageListener_(location, usageContext::uc_others);
}

} // namespace cvx::compiler::bindAnalysis
