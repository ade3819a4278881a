// Small tools the code schemas share: combining continued modes and telling argument locations
// apart by the clause's flow pattern.
#pragma once

#include "cvxc/compiler/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::csTools {

using basicTypes::continuedMode;

inline bool isContinuedCodes(continuedMode mode) {
  return mode == continuedMode::cm_continued;
}
// The left mode when the left operand does not continue; otherwise the right mode.
inline continuedMode _continuedMode_AND(continuedMode left, continuedMode right) {
  return isContinuedCodes(left) ? right : left;
}
// The right mode when neither operand continues; otherwise cm_continued.
inline continuedMode _continuedMode_OR(continuedMode left, continuedMode right) {
  return !isContinuedCodes(left) && !isContinuedCodes(right) ? right : continuedMode::cm_continued;
}

// An argument location whose flow in the clause's predicate is output: it holds the address where
// the caller wants the value.
bool isOutputArgumentLocation(const eTree::eLocation* location, const schemaParameter& parameter);
// A variable location that is an alias of an output argument of the clause.
bool isVariableSameAsOutputArgument(const eTree::eLocation* location, const schemaParameter& parameter);

} // namespace cvx::compiler::Generation::csTools
