// The term translation's own operations beside the entry `_translateTerm` (y2eTranslatorParts.h):
// term lists with the final-ellipsis rule, variables, selectors, applications with the
// unification and assignment operators, and type expressions in term position. Literals,
// exception terms, anonymous predicates and binary inclusion have their own files.
#pragma once

#include "cvxc/y2eTranslator/y2eTranslatorParts.h"

#include <optional>

namespace cvx::compiler::y2eTranslator {

using yTree::yListCell;
using yTree::yTryHandler;
using yTree::yVariable;

// Same length and order; the last element may be the ellipsis inside a clause.
eTree::eList<eTree::eTerm> _translateTermList(yList<yTerm> terms);
const eTree::eTerm* _translateTermList_LastElement(const yTerm* term);
// A location term; the ellipsis is reported (c279) unless allowed, and made all the same.
const eTree::eTerm* _translateVariable(const yVariable* variable, bool ellipsisAllowed);
const eTree::eTerm* _mk_VariableTerm(const cursor& at, const eTree::eLocation* location);
void check_EllipsisVariable(bool ellipsisAllowed, const cursor& at);
void error_IllegalUseOfEllipsis(const cursor& at);
// The selector of a name; any other term is an internal error.
const eTree::eSelector* _translateSelector(const yTerm* term);
const eTree::eTerm* _translateTermApplication(const cursor& at, const yTerm* functor, yList<yTerm> arguments);
// Must-unify for "==", not for "="; nothing for other names.
std::optional<bool> _tryGetUnificationMode_byName(eTree::eSymbol name);
// A := B as the assertz fact operation that applies A to the new value B.
const eTree::eTerm* _translateTermApplication_AssignmentOperator(const cursor& at, const yTerm* left,
                                                                 const yTerm* right);
// Marks the selector of an assignment's left side; c161 when it has none.
void setFactVarOrPropertyMark(const eTree::eTerm* left);
const eTree::eTerm* _translateTypeExpressionTerm(const yTypeExpression* type);
// c150 for every named or ellipsis argument of a type application, at any depth of applications.
void validateYTypeExpression_forTypeExpressionTerm(const yTypeExpression* type);

// The other term kinds (y2eLiterals.cpp, y2eExceptionTerms.cpp, y2eAnonymousPredicates.cpp,
// y2eBinaryInclusion.cpp).
const eTree::eTerm* _translateLiteral(const yLiteral* literal);
const eTree::eTerm* _translateTryCatchTerm(const cursor& at, const yTerm* body, yList<yTryHandler> handlers);
const eTree::eTerm* _translateAnonymousPredicateTerm(const cursor& at, const yList<yTerm>* parameters,
                                                     const yTerm* result, const yTerm* body);
bool isAnonymousPredicateOK(const cursor& at, const yList<yTerm>* parameters, const yTerm* result,
                            const yTerm* body);
const eTree::eTerm* _loadBinary(const cursor& at, const yTerm* file);

} // namespace cvx::compiler::y2eTranslator
