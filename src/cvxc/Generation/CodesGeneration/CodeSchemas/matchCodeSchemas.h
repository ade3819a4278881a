// Literal and functor matches: the value at a location must equal a literal, or the term at a
// location must have a functor. A failed test leaves by a jump to the enclosing inline region's
// label (when the match is one of its tests), by the fail routine, or, for a must-unify, by
// run-time error 333 that shows both sides.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/eTree.h"

#include <functional>

namespace cvx::compiler::Generation::matchCodeSchemas {

void code_LiteralMatch(eTree::eUnifyTermInfo* info, const eTree::eLocation* location,
                       const eTree::eLiteral* literal, schemaParameter& parameter);
void code_FunctorMatch(eTree::eUnifyTermInfo* info, const eTree::eLocation* location,
                       const eTree::eFunctor* functor, schemaParameter& parameter);

// Describes a predicate literal (internal error for a member that names no predicate value).
genTools::ppDescr _mk_ppDescr(eTree::eNamedTermInfo* selector, const eTree::eTerm* object);
// True when the location and the value differ in being of the own calling convention: one is a
// two-word record, the other a code address, and they never match.
bool is_IncomparablePredicateValuesForMatch(const eTree::eLocation* location, const genTools::ppDescr& value);
// Jumps to `equal` when the predicate value at the location is the literal's; falls through
// otherwise (always for values that are incomparable).
void code_PredicateValueTest(const eTree::eLocation* location, const genTools::ppDescr& value,
                             cgen::LocalLabel* equal, schemaParameter& parameter);
// A literal whose value is built at run time (a binary) or compared by address (a symbol): how to
// push it, and the basis type its comparison takes. Empty for any other literal.
struct runTimeLiteral {
  std::function<void()> load;
  const genTools::basisType* basis = nullptr;
};
runTimeLiteral _tryGetRunTimeLiteralValue(const eTree::eLocation* location, const eTree::eLiteral* literal,
                                          const basicTypes::cursor& position, schemaParameter& parameter);
// The literal as a constant of the basis type; null for literals that are not constants
// (binaries, predicate values).
const cgen::virType::virCVal* _mk_CVal_eLiteral(const eTree::eLiteral* literal,
                                                const genTools::basisType* basis);

} // namespace cvx::compiler::Generation::matchCodeSchemas
