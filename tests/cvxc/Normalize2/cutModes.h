// Cut modes for hand-built bodies, as mode analysis would give them: a fail only fails; a call
// named "never..." never returns, "failing..." only fails, "more..." can do anything, "cutting..."
// succeeds only after a cut it makes; any other call, and any other term, succeeds or fails once.
#pragma once

#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/treeServices.h"

#include <string_view>

namespace cvx::compiler::eTree::testing {

inline cutMode::mode handMadeCutMode(const eTerm* term) {
  const cursor at = eTools::_getCursor_eTerm(term);
  if (is<eTerm::failterm>(term)) return {at, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  if (is<eTerm::termapplication>(term) && is<eTerm::namedterm>(as<eTerm::termapplication>(term).applied)) {
    const std::u16string_view name(
        as<eTerm::namedterm>(as<eTerm::termapplication>(term).applied).selector->name.text);
    if (name.starts_with(u"never")) return {};
    if (name.starts_with(u"failing")) return {at, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (name.starts_with(u"more")) return {at, at, at, at, at};
    if (name.starts_with(u"cutting")) return {std::nullopt, std::nullopt, std::nullopt, at, std::nullopt};
  }
  return {at, std::nullopt, at, std::nullopt, std::nullopt};
}

// Puts the hand-made cut modes in force for a test's lifetime.
class handMadeCutModes {
public:
  handMadeCutModes() : inForce_(services_) {}

private:
  const treeServices services_{.cutMode = &handMadeCutMode};
  treeServicesInForce inForce_;
};

} // namespace cvx::compiler::eTree::testing
