// The argument flows that binding analysis worked out for the flow patterns of a clause's functor
// applications, kept while the clause is bound. The flow of a nested functor value (the tail of a
// list, a term inside a term) is made of its arguments' flows: read here, a value's flow costs
// one step per application instead of a walk of everything under it, which made a list literal
// cost the square of its length. Kept flows are shared, never copied.
#pragma once

#include "cvxc/BindAnalysis/nameTable.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

class flowMemo {
public:
  // The flows kept for exactly this argument list (the same array), while no occurrence of a
  // variable has changed its binding since they were kept; none otherwise.
  std::optional<eList<eFlow>> find(eList<eTerm> arguments) const;
  // Keeps the flows of the argument list, one per argument.
  void keep(eList<eTerm> arguments, eList<eFlow> flows);
  // How many argument lists were kept: what a walk of nested values did.
  std::size_t size() const { return kept_.size(); }

private:
  struct entry {
    eList<eFlow> flows;
    std::uint64_t bindingChanges = 0; // eVariableInfo::bindingChanges() when kept
  };
  // By the array of the arguments: the look-up only answers whether one list was seen; nothing is
  // ever enumerated, so the order of the table cannot reach an output.
  nameTable<entry, const eTerm* const*> kept_;
};

} // namespace cvx::compiler::bindAnalysis
