// Small tools the code schemas share: combining continued modes and telling argument locations
// apart by the clause's flow pattern.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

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

// Not continues whether its inner term fails or succeeds; only an error that does not return
// passes through.
inline continuedMode _continuedMode_NOT(continuedMode inner) {
  return inner == continuedMode::cm_erroneouscall ? inner : continuedMode::cm_continued;
}
// The finally part decides when it does not continue; the try part never changes the result.
inline continuedMode _continuedMode_FINALLY(continuedMode tryPart, continuedMode finallyPart) {
  return isContinuedCodes(finallyPart) ? _continuedMode_OR(tryPart, finallyPart) : finallyPart;
}
// An erroneous body is caught by the handler, whose mode then decides.
inline continuedMode _continuedMode_TRAP(continuedMode body, continuedMode handler) {
  if (body == continuedMode::cm_erroneouscall) return handler;
  return !isContinuedCodes(body) && !isContinuedCodes(handler) ? body : continuedMode::cm_continued;
}
inline continuedMode _predicateMode_2_ContinuedMode(basicTypes::predicateMode mode) {
  if (mode == basicTypes::predicateMode::pm_failure) return continuedMode::cm_failurecall;
  if (mode == basicTypes::predicateMode::pm_erroneous) return continuedMode::cm_erroneouscall;
  return continuedMode::cm_continued;
}

// The byte offset of argument `number` (from 1) inside a compound term of the functor; one functor
// word less when the term is reached without its functor word.
std::int32_t _getFunctorArgumentActualOffset(const eTree::eFunctor* functor, std::uint32_t number);

// The position in the clause head of the argument location's parameter. Argument numbers are not
// positions: the parameters count from 1 and the type-library arguments in front of them from 0
// downwards. Nothing for another location or an argument the head does not have.
std::optional<std::size_t> headPosition(const eTree::eLocation* location,
                                        eTree::eList<eTree::eTerm> headArguments);
// An argument location whose flow in the clause's predicate is output: it holds the address where
// the caller wants the value.
bool isOutputArgumentLocation(const eTree::eLocation* location, const schemaParameter& parameter);
// A variable location that is an alias of an output argument of the clause.
bool isVariableSameAsOutputArgument(const eTree::eLocation* location, const schemaParameter& parameter);

} // namespace cvx::compiler::Generation::csTools
