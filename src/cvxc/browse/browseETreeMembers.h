// The member records of a scope written from the semantic tree: domains (with their synonyms,
// functor alternatives, predicate-domain arguments and facts), constants, predicates and
// constructors, properties with the predicates that implement them, and the attributes of each.
// Internal, retired and compile-time-only members are left out. The scopes each written member's
// type names are added to the scope's dependencies.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::browse::browseETree {

// Whether a member gets browse records.
bool isMemberDeclNeedToBrowse(const eTree::eMemberDeclaration* member);

// The arrow type that describes a predicate (a predicate declared by a generic predicate domain
// applied to types: its instantiated type); null without one.
const eTree::eTypeExpression* _tryGetPredicateArrowType(const eTree::ePredicateInfo& predicate);
// The argument records of an arrow type: the return value when there is one, then the arguments
// with the flows of its flow pattern.
void flush_arrowArguments(const eTree::eTypeExpression::arrowtype& arrow);

// Writes the records of the scope's members in name-table order. A member record that fails to
// start raises writingBrowseInfo_exception after the failure was reported.
void flush_ScopeMemberDeclarations(eTree::eScope* scope);

} // namespace cvx::compiler::browse::browseETree
