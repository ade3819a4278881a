// The type and context type of a term (read through its information and brought to the effective
// or unfolded form), the mode and calling convention of a member, and the member-information
// accessors that stop with an internal error for a member of another kind.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree::eTools {

// A type-expression term: the type-library type of its effective type; a term with term
// information: the effective type of its type; any other term: notypeexpression.
const eTypeExpression* _getType(const eTerm* term);
eList<eTypeExpression> _getType_list(eList<eTerm> terms);
// As _getType, but with synonyms unfolded instead of the effective type, from the context type.
const eTypeExpression* _getContextType(const eTerm* term);

eFunctorInfo* _getFunctorInfo(const eMemberDeclaration* member);
eFactInfo* _getFactInfo(const eMemberDeclaration* member);
ePredicateInfo* _getPredicateInfo(const eMemberDeclaration* member);
ePredicateInfo* _getPredicateOrPropertyPredicateInfo(const eMemberDeclaration* member);
eDomainInfo* _getDomainInfo(const eMemberDeclaration* member);
eDomainInfo* _getBaseDomainInfo(const eMemberDeclaration* member);
eReservedTermInfo* _getReservedTermInfo(const eMemberDeclaration* member);
ePropertyInfo* _getPropertyInfo(const eMemberDeclaration* member);
eConstantInfo* _getConstantInfo(const eMemberDeclaration* member);
// A predicate's mode from its effective declared type; procedure for every other member.
basicTypes::predicateMode _getMode_eMemberDeclaration(const eMemberDeclaration* member);
eCallingConvention _getCallingConvention_eMemberDeclaration(const eMemberDeclaration* member);

} // namespace cvx::compiler::eTree::eTools
