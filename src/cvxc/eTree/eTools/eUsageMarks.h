// Usage marks: every declaration a term or type refers to is marked as used, and marking a
// declaration walks its own type (and a predicate's link name), so everything it depends on is
// marked too. Marking ends at declarations already used; a term reference met again inside its
// own term is not followed a second time. Walks use an explicit stack.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

void markAsUsed_eTerm(const eTerm* term);
void markAsUsed_eTerm_list(eList<eTerm> terms);
void markAsUsed_eTypeExpression(const eTypeExpression* type);
void markAsUsed_eTypeExpression_list(eList<eTypeExpression> types);
// The declaration the name was resolved to; nothing for an unresolved name.
void markAsUsed_eNamedTermInfo(const eNamedTermInfo* info);
void markAsUsed_eSelector(const eSelector* selector);
// A predicate literal's object term and selector; other literals mark nothing.
void markAsUsed_eLiteral(const eLiteral* literal);
// A functor component's inner location, then its functor; other locations mark nothing.
void markAsUsed_eLocation(const eLocation* location);
void markAsUsed_eCaseMatch(const eCaseMatch* caseMatch);
void markAsUsed_eMatch(const eMatch* match);
// The declared domain, then the type arguments of the name's scope expression.
void markAsUsed_eTypeName(const eTypeName* name);
void markAsUsed_eTypeNameOpt(const eTypeName* name /* nullptr: none */);
void markAsUsed_eScopeExprOpt(const eScopeExprOpt* scope);
void markAsUsed_eRange(const eRange* range);

} // namespace cvx::compiler::eTree::eTools
