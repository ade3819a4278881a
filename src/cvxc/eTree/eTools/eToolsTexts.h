// Texts of the semantic tree for diagnostics: terms, literals, locations, list cells, source
// positions, members, predicates, properties, clauses, scopes, namespaces, types, type
// variables, predicate resolutions, flows and calling conventions. Names are written as the
// source wrote them; nothing is shortened. Deep terms are written without machine recursion.
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <string>
#include <utility>

namespace cvx::compiler::eTree::eTools {

// --- Terms, literals, locations, positions -------------------------------------------------------
std::u16string _term2Message(const eTerm* term);
std::u16string _literal2Message(const eLiteral* literal);
std::u16string _location2Message(const eLocation* location);
std::u16string _compileTimeFloat2Message(double value);
// "file(line,column)", or the empty text for the predefined cursor.
std::u16string _cursor2Message(const cursor& position);
// A list cell: the application of the named term "|" to exactly two arguments (head, tail).
std::optional<std::pair<const eTerm*, const eTerm*>> isConsCell(const eTerm* term);
// The empty list: the application of the named term "[]" to no arguments.
bool isNilCell(const eTerm* term);

// "object:selector".
std::u16string _objectSelectorApplication2Message(const eTerm* object, const eSelector* selector);
// A list cell in brackets, "[]", or the applied term's text and the bracketed arguments.
std::u16string _termApplication2Message(const eTerm* applied, eList<eTerm> arguments);
// The elements of a list cell without brackets: "1,2|X".
std::u16string _list2Message(const eTerm* head, const eTerm* tail);
// What follows an element: nothing for "[]", "," and the elements of a cell, else "|" and the tail.
std::u16string _listTail2Message(const eTerm* tail);
// "(" + the texts joined by ", " + ")".
std::u16string _termList2Message(eList<eTerm> terms);
std::u16string _termList2Message_inner(eList<eTerm> terms);
// The member the functor was resolved to, qualified; else its name as written.
std::u16string _functor2Message(const eFunctor* functor);

// --- Members ---------------------------------------------------------------------------------
// A fact, a fact variable, or a functor that stands for a fact.
bool isFact(const eMemberDeclaration* member);
// c286 for a fact, the property's flow error for an object property, else c200 (returned, not
// reported).
message::message _getNotObjectSelectableMesssage(const eMemberDeclaration* member, std::u16string_view name);
// c283: "read-only" or "write-only", with the property qualified by its own scope.
message::message _getPropertyIllegalFlowMesssage(const ePropertyInfo* property);

// --- Scopes, namespaces, types ------------------------------------------------------------------
// Namespace prefix, name as written, type arguments in braces: a\b\list{integer}.
std::u16string _scopeExpr2Message(const eScopeExpr* scope);
// Empty for noscope, else the scope expression's text and "::".
std::u16string _scopeExprOpt2Message(const eScopeExprOpt* scope);
std::u16string _scopeExpr2NameArity(const eScopeExpr* scope);
std::u16string _scope2NameArity(const eScope* scope);
// The namespace prefix, the name and, unless the arity is 0, "/" and the arity.
std::u16string _scope2NameArity2(eList<eNamespaceName> path, std::u16string_view name, std::int64_t arity);
// Each name but the root followed by a backslash.
std::u16string _namespace2Message(eList<eNamespaceName> path);
// The names joined by backslashes (the root included).
std::u16string _namespace2Message2(eList<eNamespaceName> path);
std::u16string _typeName2Message(const eTypeName* name);
std::u16string _typeExpression2Message(const eTypeExpression* type);
// Empty for no types, else "{" and the texts joined by "," and "}".
std::u16string _typeExpressionList2Message(eList<eTypeExpression> types);
std::u16string _typeExpressionList2Message_inner(eList<eTypeExpression> types);
std::u16string _typeVariable2Message(const eTypeVariable* variable);
std::u16string _typeVariableList2Message(eList<eTypeVariable> variables);
// Name, then arity, arrow and ellipsis when written: f/1->...
std::u16string _predicateResolution2Message(const ePredicateResolution* resolution);
std::u16string_view _callingConvention2Message(eCallingConvention convention);

} // namespace cvx::compiler::eTree::eTools
