// Constructors of variable occurrences with generated or given names (a binding occurrence goes
// from free to bound, a bound one stays bound), functor references and matches, link names,
// member names, and the pairs of a member list.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <utility>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler::eTree::eTools {

// The occurrence information of a binding occurrence (free before, bound after) and of a bound one.
eVariableInfo* _mk_eVariableInfo_unbound(const cursor& position, variableInfo* shared);
eVariableInfo* _mk_eVariableInfo_bound(const cursor& position, variableInfo* shared);

// The anonymous variable "_" at its binding occurrence (with its type, when given).
const eLocation* _mk_anonymousVariable(const cursor& position, eClauseInfo& clause,
                                       const eTypeExpression* type = nullptr);
struct newVariable {
  variableInfo* shared;
  const eLocation* binding;
};
// A new variable named "<prefix>#<n>" and its binding occurrence.
newVariable _mk_unboundVariable(const cursor& position, std::u16string_view prefix,
                                const eTypeExpression* type, eClauseInfo& clause);
newVariable _mk_unboundUserVariable(const cursor& position, eSymbol name, eText text,
                                    const eTypeExpression* type, eClauseInfo& clause);
// The binding occurrence of the variable, whose type is set.
const eLocation* _mk_unboundVariable2(const cursor& position, eSymbol name, eText text,
                                      const eTypeExpression* type, variableInfo* shared);
const eLocation* _mk_boundVariable(const cursor& position, variableInfo* shared);
// The binding and a bound occurrence of one new variable.
std::pair<const eLocation*, const eLocation*> mk_newVariablePair(std::u16string_view prefix,
                                                                 const cursor& position,
                                                                 const eTypeExpression* type,
                                                                 eClauseInfo& clause);

// A reference to the functor, typed with its (normalised) type; internal error for another member.
const eFunctor* _mk_eFunctor(const eCursorInfo& info, const eMemberDeclaration* functor);
// A succeed term when the functor is the only one of its compound domain, else a functor match.
const eTerm* _mk_functorMatch(eUnifyTermInfo* info, const eLocation* location,
                              const eMemberDeclaration* functor);
// A string constant holding a link name.
const eTerm* _mk_LinkName(const cursor& position, std::u16string_view text);
const eMemberName* _mk_MemberName(eSymbol name, eText text);
// (m1,m2), (m1,m3), ..., (m1,mn), (m2,m3), ..., (m(n-1),mn).
void pair_nd(eList<eMemberDeclaration> members,
             eYield<const eMemberDeclaration*, const eMemberDeclaration*> yield);

} // namespace cvx::compiler::eTree::eTools
