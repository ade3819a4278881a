#include "cvxc/BindAnalysis/flowMemo.h"

#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"

namespace cvx::compiler::bindAnalysis {

std::optional<eList<eFlow>> flowMemo::find(eList<eTerm> arguments) const {
  if (arguments.empty()) return std::nullopt;
  const auto found = kept_.find(arguments.items);
  if (found == kept_.end() || found->second.flows.size() != arguments.size() ||
      found->second.bindingChanges != eVariableInfo::bindingChanges())
    return std::nullopt;
  return found->second.flows;
}

void flowMemo::keep(eList<eTerm> arguments, eList<eFlow> flows) {
  if (arguments.empty()) return;
  kept_.insert_or_assign(arguments.items, entry{flows, eVariableInfo::bindingChanges()});
}

} // namespace cvx::compiler::bindAnalysis
