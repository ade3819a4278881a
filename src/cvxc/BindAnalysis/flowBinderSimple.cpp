/*
 * Sets an all-input flow pattern on each application it meets, then descends into the arguments,
 * where nested applications come back to the same visit.
 */
#include "cvxc/BindAnalysis/flowBinderSimple.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::bindAnalysis {

eList<eFlow> flowBinderSimple::_mk_flowList(eBaseInfo* info, eList<eTerm> terms) {
  // The entries all point to one shared input flow.
  std::vector<const eFlow*> flows(terms.size(), mkFlow::input(info));
  return mkList<eFlow>(std::span<const eFlow* const>(flows));
}

void flowBinderSimple::visit_termApplication(eApplicationInfo* info, const eTerm*, eList<eTerm> arguments) {
  info->setFlowPattern(mkFlowPattern::flowpattern(_mk_flowList(info, arguments)));
  visit_eTerm_list(arguments);
}

} // namespace cvx::compiler::bindAnalysis
