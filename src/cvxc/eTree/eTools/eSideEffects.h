// Side effects of terms: the conservative test that a term can be evaluated, moved or dropped
// freely; whether a binding of an unused variable can be left out; and whether a bound value must
// still be evaluated for its side effect. A conjunction, a disjunction or an argument list has a
// side effect as soon as one of its parts has one, so leaving a binding out never drops a call.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

bool noSideEffects(const eTerm* term);
bool noSideEffects_list(eList<eTerm> terms);
bool noSideEffects_caseMatchList(eList<eCaseMatch> cases);
bool noSideEffects_selectorIfNotApplication(const eNamedTermInfo* selectorInfo);
bool noSideEffects_memberIfNotApplication(const eMemberDeclaration* member);
// A name resolved to a functor declaration.
bool isFunctorName(const eTerm* term);

bool is_VariableLocation(const eLocation* location);
const eTypeExpression* _getType_eLocation(const eLocation* location);
bool variableBindingCanBeOmitted(const eLocation* location, const eTerm* value);
bool locationDoesNotRequireBinding(const eLocation* location);
bool bindingValueCanBeOmitted(const eTypeExpression* type, const eTerm* value);
bool boundValueHasSideEffect(const eTerm* term);
bool boundValueHasSideEffect_Member(const eMemberDeclaration* member);
bool boundValueHasSideEffect_TermApplication(const eTerm* function, eList<eTerm> arguments);
bool boundValueHasSideEffect_TermList(eList<eTerm> terms);
const eSelector* _tryGetSelector_eTerm(const eTerm* term);
// Applications are looked through to their function term.
const eSelector* _tryGetSelector_eTerm_full(const eTerm* term);

} // namespace cvx::compiler::eTree::eTools
