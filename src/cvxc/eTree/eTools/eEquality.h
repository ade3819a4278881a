// Equality of tree parts and of types. The structural tests compare locations, type variables,
// flows, flow patterns and namespaces (information objects by identity, names by symbol, never
// texts or positions), and tell grounded flows and binding states. Type equality sees through
// declared synonyms and one level of formal naming and takes two names of one domain as equal;
// it binds nothing. None of them changes anything, and the deepest tree is compared safely.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::eTree::eTools {

// Variable occurrences of one clause variable are equal wherever they stand; an anonymous
// occurrence equals only itself; functor components need resolved functor declarations.
bool isEqual_eLocation(const eLocation* a, const eLocation* b);
bool isEqual_eTypeVariable(const eTypeVariable* a, const eTypeVariable* b);
bool isEqual_eFlow(const eFlow* a, const eFlow* b);
bool isEqual_eFlow_list(eList<eFlow> a, eList<eFlow> b);
// An allin pattern equals no pattern, not even another allin.
bool isEqual_eFlowPattern(const eFlowPattern* a, const eFlowPattern* b);
bool isEqual_eNamespaceName(const eNamespaceName* a, const eNamespaceName* b);
bool isEqual_eNamespace(eList<eNamespaceName> a, eList<eNamespaceName> b);
bool isGroundedFlow(const eFlow* flow);
bool isGroundedFlowList(eList<eFlow> flows);
bool isGroundedBinding(const eBindingState* state);
bool isGroundedBinding_list(eList<eBindingState> states);
// The number of arguments and whether the list ends in an ellipsis location (not counted).
void getArgumentsArityAndEllipsis(eList<eTerm> arguments, std::uint32_t& arity, eEllipsis& ellipsis);
// Same name, equal type arguments, and namespace paths equal (an empty path equals the root).
bool isEqual_eScopeExpr_byName(const eScopeExpr* a, const eScopeExpr* b);
// Literals of two kinds differ; integral, real, character and string literals of one kind are
// equal when their values are. Nothing for two binary, native binary or predicate literals, which
// each caller compares by its own rule.
std::optional<bool> isEqual_scalarLiterals(const eLiteral* a, const eLiteral* b);

} // namespace cvx::compiler::eTree::eTools

namespace cvx::compiler::eTree::eTypeTools {

bool isEqual_eTypeExpression(const eTypeExpression* a, const eTypeExpression* b);
bool isEqual_eTypeExpression_list(eList<eTypeExpression> a, eList<eTypeExpression> b);
// The structural step, without the domain shortcut and without removing formal names.
bool isEqual_eTypeExpression_internal(const eTypeExpression* a, const eTypeExpression* b);
// A name equals a type name by isEqual_eTypeName, any other type through the name's synonym.
bool isEqual_eTypeNameAndType(const eTypeName* name, const eTypeExpression* type);
bool isEqual_eTypeName(const eTypeName* a, const eTypeName* b);
bool isEqual_eEllipsisType(const eEllipsisType* a, const eEllipsisType* b);
// Every term a type-library term whose own parameter libraries are statically known.
bool isStaticallyKnown_TypeLibraryExpression_list(eList<eTerm> libraries);
// A type variable, through formal names, boxes and bound meta-variables.
bool isIllegalTypeForCompoundFlow(const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTypeTools
