// The small constructions that every group of the built-in scope uses: names from a key and a
// display text, built-in type names, local type variables, arrow types, constant terms, functors,
// reserved terms, specially handled predicates and link names; and the state of the newest build
// that the groups write. Each construction makes fresh objects at the built-in cursor.
#pragma once

#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"

#include <span>
#include <string_view>

namespace cvx::compiler::eTree::builtIn::construction {

using basicTypes::predicateMode;
using basicTypes::speciallyHandledPredicates;

// The mutable state of the builder (see embeddedScopesBuilder).
struct builderState {
  builtInDeclarations facts;
  operatorDeclarations<const eMemberDeclaration*> operators;
  eInterfaceDefinitionScope* objectScope = nullptr;
  const eMemberDeclaration* emptyTypeLibDomain = nullptr;
};
builderState& state();
// Counts the changes of the declarations in `state().facts`, so that readers that keep a copy
// know when it is stale; every write to them is followed by a call of factsChanged().
std::uint64_t factsGeneration();
void factsChanged();

// The key symbol with the display text (both static or interned: they outlive every region).
eName keyName(std::u16string_view key, std::u16string_view display);
inline eName plainName(std::u16string_view name) {
  return keyName(name, name);
}
const eMemberName* memberName(std::u16string_view key, std::u16string_view display);

// `typename` of an unqualified built-in type name.
const eTypeExpression* builtInTypeName(std::u16string_view key, std::u16string_view display);
inline const eTypeExpression* builtInTypeName(std::u16string_view name) {
  return builtInTypeName(name, name);
}
const eTypeName* typeNameRecord(std::u16string_view key, std::u16string_view display);
// A type variable local to one declaration: the written name's lower case as symbol.
const eTypeVariable* localTypeVariable(std::u16string_view written);
const eTypeExpression* localTypeVariable_expr(std::u16string_view written);
const eTypeExpression* typeVariableExpr(const eTypeVariable* variable);
// The list type A* over an element type.
const eTypeExpression* listOf(const eTypeExpression* element);

// An arrow type: every argument an input, the result the output (none: notypeexpression).
const eTypeExpression* arrowType(std::span<const eTypeExpression* const> arguments,
                                 const eTypeExpression* result, predicateMode mode,
                                 eCallingConvention convention);
inline const eTypeExpression* arrowType(std::initializer_list<const eTypeExpression*> arguments,
                                        const eTypeExpression* result, predicateMode mode,
                                        eCallingConvention convention) {
  return arrowType(std::span<const eTypeExpression* const>(arguments.begin(), arguments.size()), result, mode,
                   convention);
}

const eTerm* integralConstant(std::int64_t value, bool isSigned);
const eTerm* floatConstant(double value);
const eTerm* stringConstant(std::u16string_view text);

// A functor of the scope with these argument types and result type, added to the scope.
const eMemberDeclaration* functor(eScope* scope, std::u16string_view name,
                                  std::span<const eTypeExpression* const> arguments,
                                  const eTypeExpression* result);
// A reserved term of arity 1 (the fact operations), added without a conflict check.
const eMemberDeclaration* reservedTerm(eClassDeclarationScope* scope, std::u16string_view name,
                                       predicateMode mode, const eTypeExpression* argument);
// A specially handled predicate, with its link name when the text is not empty.
const eMemberDeclaration* speciallyHandledPredicate(eClassDeclarationScope* scope, std::u16string_view key,
                                                    std::u16string_view display, std::uint32_t arity,
                                                    const eTypeExpression* type, std::string_view linkName,
                                                    speciallyHandledPredicates special);
// The link-name term set on the predicate; noterm (and nothing set) for the empty text.
const eTerm* linkNameIfAny_andSet(ePredicateInfo& predicate, std::string_view linkName);

// Enters a member into the scope's name table without the conflict check.
void addMember(eScope* scope, const eMemberDeclaration* member);

} // namespace cvx::compiler::eTree::builtIn::construction
