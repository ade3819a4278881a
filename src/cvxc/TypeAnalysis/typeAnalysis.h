// Phase 7: every term of every clause, constant value and delegation gets its type. The driver
// types member declarations first, then per class implementation its delegations, its clauses
// and the clause families that anyflow calls add; each item threads one constraint state through
// its terms (head inputs, body, head outputs, result), resolves it once and then widens the
// arithmetic that a 64-bit or real context asks for.
#pragma once

#include "cvxc/TypeAnalysis/typeConstraintState.h"
#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::typeAnalysis {

using eTree::cursor;
using eTree::eClassImplementation;
using eTree::eClause;
using eTree::eTerm;
using eTree::eTypeExpression;
using literalSubtype = eTree::eTypeMetaVariableInfo::literalSubtype;
using state = typeConstraintState::state;
using typeList = std::vector<const eTypeExpression*>;

// --- Driver -------------------------------------------------------------------------------------
// The phase entry: declarations of the scopes the run owns, then every class implementation.
void typeAnalyze(eTree::eCompilationUnit& unit, bool implementationsRun);
// The most bytes that the bound lists and relation records of one clause took in the last run of
// the phase: they live in a region of their own, emptied after each clause.
std::size_t clauseRecordPeakBytes();
void typeAnalyze_eImplementation(eClassImplementation* implementation);
// Types one clause with the tracer on under the diagnostic type option; an exception leaving it
// is raised again naming the clause.
void type_clause_trapped(eClassImplementation* implementation, const eClause* clause);
void type_clause(eClassImplementation* implementation, const eClause* clause);
void type_delegation(const eTree::eDelegation* delegation);
void type_decl(const eTree::eMemberDeclaration* declaration);
// Types a constant's value once per compilation (at its declaration or its first use).
void maybe_type_constantDecl(const eTree::eMemberDeclaration* declaration);
void type_factVariable_asPropertyImplementation(eTree::eFactInfo& fact);

struct headTypes {
  typeList arguments;
  const eTree::eEllipsisType* ellipsis;
  std::vector<const eTree::eFlow*> flows;
  const eTypeExpression* result;
};
headTypes getHeadTypes(eTree::eClauseInfo& clause);
literalSubtype _getStrongTypeCheckLiteralSubtype();
state type_input_terms(eTree::eList<eTerm> terms, const typeList& types, const eTree::eEllipsisType* ellipsis,
                       const std::vector<const eTree::eFlow*>& flows, state s);
state type_output_terms(eTree::eList<eTerm> terms, const typeList& types,
                        const std::vector<const eTree::eFlow*>& flows, state s);

// --- Terms --------------------------------------------------------------------------------------
// The term against the type its place expects (no type: a formula), in the literal-subtype mode
// of the place; the state extended by the term's constraints.
state type_term(const eTerm* term, const eTypeExpression* expected, literalSubtype mode, state s);
state type_formula(const eTerm* term, state s);
state type_term_list(eTree::eList<eTerm> terms, const typeList& types, state s);

// --- Rules of the value terms ----------------------------------------------------------------------
state type_anonymousPredicateTerm(eTree::eAnonymousPredicateTermInfo& info,
                                  const eTree::eList<eTerm>* parameters, const eTerm* result,
                                  const eTerm* body, const eTypeExpression* expected, state s);
state _type_unify(const eTerm* left, const eTerm* right, state s);
state _type_hasDomainTerm(const eTypeExpression* domain, const eTerm* term, state s);
state _type_factOperation(eTree::eTermInfo& info, const eTerm* fact, const eTree::eFactLocation* location,
                          const eTerm* second, const eTypeExpression* expected, state s);
state type_location(eTree::eTermInfo& info, const eTree::eLocation* location, const eTypeExpression* expected,
                    literalSubtype mode, state s);
const eTypeExpression* _getLocationType(const eTree::eLocation* location);
state type_variable(eTree::eVariableInfo& variable, const cursor& position, const eTypeExpression* type,
                    const eTypeExpression* expected, literalSubtype mode, state s);
void type_termTypeExpression(eTree::eBaseInfo& info, const eTypeExpression* type,
                             const eTypeExpression* expected);
state type_namedTerm(eTree::eTermInfo& info, const eTree::eScopeExprOpt* scope,
                     const eTree::eSelector* selector, const eTypeExpression* expected, state s);
state type_objectSelectorApplication(eTree::eTermInfo& info, const eTerm* object,
                                     const eTree::eSelector* selector, const eTypeExpression* expected,
                                     state s);
state type_application(eTree::eApplicationInfo& info, const eTerm* applied, eTree::eList<eTerm> arguments,
                       const eTypeExpression* expected, state s);
const eTypeExpression* _mk_ellipsisType(const cursor& position);

// --- Literals -----------------------------------------------------------------------------------
state type_literal(eTree::eTermInfo& info, const eTree::eLiteral* literal, const eTypeExpression* expected,
                   state s);
// The built-in type of the literal; the elements of a binary literal are typed when asked.
const eTypeExpression* _getLiteralType(bool typeBinaryElements, const eTypeExpression* expected,
                                       const cursor& position, const eTree::eLiteral* literal, state& s);

// --- Conversion distribution --------------------------------------------------------------------
// Re-resolves arithmetic whose context asks for a 64-bit or real value to the operator of that
// kind and passes the kind down to the operands as their context type.
void distribute(const eTerm* term);
void distribute_list(eTree::eList<eTerm> terms);

} // namespace cvx::compiler::typeAnalysis
