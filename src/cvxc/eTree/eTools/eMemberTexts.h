// Texts that name declarations in diagnostics and profiles: a signature (name, "/" and arity,
// "..." for an ellipsis, "->" for a function, the flow pattern when asked for) qualified with the
// member's scope and "::", except for members of the global and the built-in scope.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <string>

namespace cvx::compiler {
class typeSubstitution;
}

namespace cvx::compiler::eTree::eTools {

// The name alone for the global and the built-in scope, else the scope's text under the
// substitution, "::" and the name: a\list{T}::append.
std::u16string _qualifyName(eScope* scope, std::u16string_view name, typeSubstitution* substitution);
// "/" alone for -1, else "/" and the arity.
std::u16string _arity2String(std::int32_t arity);

// Qualified, without flow pattern (nullptr: the empty substitution).
std::u16string _member2Message(const eMemberDeclaration* member, typeSubstitution* substitution = nullptr);
std::u16string _memberWithFlow2Message(const eMemberDeclaration* member);
std::u16string _localMember2Message(const eMemberDeclaration* member);
std::u16string _member2Message2(const eMemberDeclaration* member, bool withFlow);
std::u16string _memberOnlyName2Message(const eMemberDeclaration* member);
std::u16string _member2Message_NameAndArity(const eMemberDeclaration* member);
std::u16string _addScope(const eMemberInfo* info, std::u16string_view text,
                         typeSubstitution* substitution = nullptr);

std::u16string _fact2Message(const eFactInfo* fact);
std::u16string _predicate2Message(const ePredicateInfo* predicate);
std::u16string _predicateWithFlow2Message(const ePredicateInfo* predicate);
// The unqualified signature; operator names ("+", "<=", "div", ...) stand alone.
std::u16string _predicate2string(const ePredicateInfo* predicate, std::u16string_view name, bool withFlow);
// "<class>::<signature>" without flow; an anonymous predicate counts its type's arguments.
std::u16string _predicate2ProfileName(const ePredicateInfo* predicate, eScope* classImplementation);

std::u16string _property2Message(const ePropertyInfo* property);
std::u16string _property2Message_withOptionalScope(const eScopeExprOpt* scope, const ePropertyInfo* property);
std::u16string _property2String(const ePropertyInfo* property, std::u16string_view name, bool withFlow);
// " (o)" for a read-only property, else " (i)".
std::u16string_view _getPropertyFlowImage(const ePropertyInfo* property);
std::u16string _domain2Message(const eDomainInfo* domain);
std::u16string _reservedTerm2String(const eMemberInfo* info, std::u16string_view name);
std::u16string _calledMember2String(const eMemberInfo* info, std::u16string_view name,
                                    basicTypes::predicateOrFunction kind, const eEllipsisType* ellipsis);
// The text, followed by a blank and the flow pattern when asked for and the type is an arrow type
// whose pattern is not an empty list of flows.
std::u16string _maybeAddFlow(bool withFlow, std::u16string text, const eTypeExpression* type);
// The return type of an arrow type; notypeexpression for any other type.
const eTypeExpression* _getReturnTypeFromTE(const eTypeExpression* type);
basicTypes::predicateOrFunction _returnType2PredicateOrFunction(const eTypeExpression* returnType);

std::u16string _clause2Message(const eClause* clause);
// The first clause's text; "!!! empty clause family" for none.
std::u16string _clauseFamily2Message(eClauseFamily family);

} // namespace cvx::compiler::eTree::eTools
