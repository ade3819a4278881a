// The evaluator of conditional-compilation conditions ("#if"/"#elseif" units and conditional
// sections). It knows a few term shapes (literals, names, applications, unification, "and",
// "or", conversions and reserved names such as not, sizeofdomain or class_name), finds names
// with its own look-up, and leaves comparison and arithmetic of what it finds to the special
// predicates. Undecidable conditions are nocalculate, so the store keeps their blocks for a
// later pass; decideCondition turns a result into what the store does with the block.
#pragma once

#include "cvxc/eTree/calculate/termValues.h"

#include <utility>
#include <vector>

namespace cvx::compiler::primitiveCalculate {

using calculate::termValue;
using eTree::eScope;
using eTree::eTerm;

struct primitiveCalculateResult {
  termValue value;
  // The scopes whose members a condition outside any scope used, with each member's cursor,
  // the most recently recorded first; empty for a condition inside a scope.
  std::vector<std::pair<eScope*, basicTypes::cursor>> dependencies;
};

// In both entries a condition left undecided has a recorded error that says why (a look-up
// error, c211 for a constant that refers to itself, else c204), reported by the next flush.
// A condition outside any scope: names are looked up in the built-in class and, qualified, in
// the classes and interfaces they name.
primitiveCalculateResult _calculateTermOutDoor(const eTerm* condition);
// A condition inside a scope: names are looked up from that scope.
primitiveCalculateResult _calculateTermInDoor(eScope* scope, const eTerm* condition);

// What the store does with a block after a calculation of its condition.
enum class conditionOutcome : std::uint8_t {
  thenBranch = 1, // the condition holds
  elseBranch,     // it does not hold
  dropBlock,      // an error has been reported (c503 here for a value that is no formula)
  keepBlock       // not decidable yet: try again in a later pass
};
conditionOutcome decideCondition(const termValue& value, const basicTypes::cursor& conditionCursor);

inline std::u16string classInfo() {
  return u"eTree/calculate/primitiveCalculate";
}

} // namespace cvx::compiler::primitiveCalculate
