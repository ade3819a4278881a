/*
 * Stores argument flows under the address of the argument array, each with the binding-change
 * count of that moment.
 */
#include "cvxc/BindAnalysis/flowMemo.h"

#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"

namespace cvx::compiler::bindAnalysis {

std::optional<eList<eFlow>> flowMemo::find(eList<eTerm> arguments) const {
  if (arguments.empty()) return std::nullopt;
  const entry* found = kept_.find(arguments.items);
  // Flows kept at count 7 are refused once the count is 8.
  if (!found || found->flows.size() != arguments.size() ||
      found->bindingChanges != eVariableInfo::bindingChanges())
    return std::nullopt;
  return found->flows;
}

void flowMemo::keep(eList<eTerm> arguments, eList<eFlow> flows) {
  if (arguments.empty()) return;
  kept_[arguments.items] = entry{flows, eVariableInfo::bindingChanges()};
}

} // namespace cvx::compiler::bindAnalysis
