// Copies of semantic-tree parts: terms, literals and matches; locations, functors, selectors,
// scope expressions, types and flows; clauses and members. A copy has the shape of its source and
// new information objects made from the source's, so that a later pass can annotate the copy
// without touching the source. Variables keep their identity; symbols, texts, numbers, scopes and
// declarations are shared. Copies go to the current region and handle the deepest tree.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

// What stands for a term reference in a copy.
using termReferenceCopier = const eTerm* (*)(const eTerm* termReference);

// --- Terms ---------------------------------------------------------------------------------------
// A copy in which term references are copied deeply (each occurrence its own copy of the referenced
// term; a reference met again inside its own term refers to the copy being made).
const eTerm* _copyTerm(const eTerm* term);
// A copy in which every term reference is the source's own term.
const eTerm* _copyTerm_withoutTermReferences(const eTerm* term);
const eTerm* _copyTerm_internal(const eTerm* term, termReferenceCopier copier);
// The deep copy of a term reference; any other term is an internal error.
const eTerm* _copy_TR_internal(const eTerm* term);
eList<eTerm> _copyTerm_list(eList<eTerm> terms);
eList<eTerm> _copyTerm_list_internal(eList<eTerm> terms, termReferenceCopier copier);
eList<eCaseMatch> _copyCaseMatch_list_internal(eList<eCaseMatch> cases, termReferenceCopier copier);
const eMatch* _copyMatch(const eMatch* match);
// Always a new literal; the term of a predicate literal is copied deeply.
const eLiteral* _copyLiteral(const eLiteral* literal);

// --- Locations, functors, scope expressions ------------------------------------------------------
// Variable occurrences get new occurrence information naming the same variable; a functor
// component keeps its occurrence information; argument and result locations are returned as they
// are.
const eLocation* _copyLocation(const eLocation* location);
const eFunctor* _copyFunctor(const eFunctor* functor);
const eSelector* _copySelector(const eSelector* selector);
const eFactLocation* _copyFactLocation(const eFactLocation* location);
const eScopeExprOpt* _copyScopeExprOpt(const eScopeExprOpt* scope);
const eScopeExpr* _copyScopeExpression(const eScopeExpr* scope);

// --- Types and flows -----------------------------------------------------------------------------
// Integral, floating-point, compound and built-in types are immutable and shared; a type
// meta-variable is a new node of the same variable; an arrow type gets a fixed argument list of
// its own. An arrow type whose argument list is still open raises the list's exception.
const eTypeExpression* _copyTypeExpression(const eTypeExpression* type);
eList<eTypeExpression> _copyTypeExpression_list(eList<eTypeExpression> types);
const eTypeName* _copyTypeName(const eTypeName* name);
const eTypeVariable* _copyTypeVariable(const eTypeVariable* variable);
const eEllipsisType* _copyEllipsisType(const eEllipsisType* ellipsis);
const eFlow* _copyFlow(const eFlow* flow);
eList<eFlow> _copyFlowList(eList<eFlow> flows);
const eFlowPattern* _copyFlowPattern(const eFlowPattern* pattern);

// --- Clauses and members -------------------------------------------------------------------------
// Marks the source clause's information and the copy's as cloned.
const eClause* _copyClause(const eClause* clause);
eList<eClause> _copyClauseFamily(eList<eClause> clauses);
// Predicates and properties only; any other member is an internal error.
const eMemberDeclaration* _copyMember(const eMemberDeclaration* member);
// As _copyMember, with the new member information placed at `position`.
const eMemberDeclaration* _copyMember_withCursor(const eMemberDeclaration* member, const cursor& position);
const declSubst* _copyDeclSubst_withCursor(const declSubst* declaration, const cursor& position);

} // namespace cvx::compiler::eTree::eTools
