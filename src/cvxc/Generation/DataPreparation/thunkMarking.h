// thunkMarking: the calls in a class's clause bodies that reach a predicate or constructor of an
// inherited class directly. Each gets a free thunk in the class's object-class data, and its
// selector is marked as called via thunk, so that code generation calls the thunk: the inherited
// predicate expects the reference of its own sub-object, which lies elsewhere in the object.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <optional>
#include <utility>

namespace cvx::compiler::Generation {
class objectClassData;
}

namespace cvx::compiler::Generation::dataPreparation {

// Every clause body of the class, clause families and clauses in order.
void addPossibleThunks_eClassImplementation(eTree::eClassImplementationScope& implementation,
                                            objectClassData& data);
// The calls in the term, in order; only the goal of a findall. Without the machine stack.
void addPossibleThunks_eTerm(const eTree::eTerm* term, objectClassData& data);

// The inherited predicate and its class when the call needs a thunk.
using thunkAttributes = std::pair<eTree::ePredicateInfo*, eTree::eClassDeclaration*>;
std::optional<thunkAttributes> tryGetThunkAttributesForCall(const eTree::eTerm* term,
                                                            eTree::eClassImplementationScope& implementation);
std::optional<thunkAttributes>
tryGetThunkAttributesForMember(eTree::ePredicateInfo* predicate,
                               eTree::eClassImplementationScope& implementation);

} // namespace cvx::compiler::Generation::dataPreparation
