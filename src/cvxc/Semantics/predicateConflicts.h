// Whether two predicates, functions or constructors of one name and arity can be told apart at a
// call: by their flow patterns, their argument types or their return types. Two declarations that
// cannot be told apart conflict. The tests only answer; they report nothing and change nothing.
// Types are compared through their actual types (a domain as the type of its base domain, a
// type application as itself, a sub-domain only by its written name); nested types and flows are
// compared with explicit work lists, so a deep type costs no machine stack.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::conflictChecker {

using eTree::eMemberDeclaration;

// Same name symbol and equal arity, where the arity of a predicate with an ellipsis (noArity)
// equals only that of another one.
bool isSamePredicateNameAndArity(const eMemberDeclaration* a, const eMemberDeclaration* b);
// Same name and arity, and the declarations cannot be told apart.
bool isPredicateConflicts(const eMemberDeclaration* a, const eMemberDeclaration* b);
// Flow patterns, argument types and return types all conflict; a member whose type is no arrow
// type conflicts with nothing.
bool isPredicateConflicts_SameNameArity(const eMemberDeclaration* a, const eMemberDeclaration* b);

// Position by position over the common prefix: lists of different lengths conflict when their
// common prefix does.
bool isConflictArguments(eTree::eList<eTree::eTypeExpression> a, eTree::eList<eTree::eTypeExpression> b);
// The two types cannot be told apart.
bool isConflictTypes(const eTree::eTypeExpression* a, const eTree::eTypeExpression* b);
// Flow patterns with the ellipsis parts of their arrow types; any flow conflicts with every pattern.
bool isConflictFlowPatterns(const eTree::eFlowPattern* a, const eTree::eEllipsisType* aEllipsis,
                            const eTree::eFlowPattern* b, const eTree::eEllipsisType* bEllipsis);
// A key of the type that a member's first argument is compared by: two members whose first
// argument types conflict have equal keys, or one of them has none (its type can conflict with
// types of many keys). Members with different keys never conflict, so a long run of overloads is
// compared group by group. Keys group members only; nothing is ordered by them.
struct argumentKey {
  std::uint8_t tag = 0;
  const void* identity = nullptr;
  std::int64_t lower = 0;
  std::int64_t upper = 0;
  friend bool operator==(const argumentKey&, const argumentKey&) = default;
};
struct argumentKeyHash {
  std::size_t operator()(const argumentKey& key) const;
};
std::optional<argumentKey> firstArgumentKey(const eTree::eTypeExpression* arrowType);

// Both bounds absent, or both constants with equal literals.
bool isEqualRangeBounds(const eTree::eTerm* a, const eTree::eTerm* b);

} // namespace cvx::compiler::conflictChecker
