// Constructors of type expressions that later passes make themselves: arrow types with input
// flows, list types, type variables as types, substitution of type variables in lists, and the
// placeholder type of constants before typing.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTools {

// The box of a bound meta-variable's type; a box over an unbound meta-variable, a type variable or
// a number wider than 4 bytes; any other type (a box among them) unchanged.
const eTypeExpression* _mk_boxType(const eTypeExpression* type);
// The inner type of a box; any other type unchanged.
const eTypeExpression* _removeBoxType(const eTypeExpression* type);
// A fixed argument list, a flow pattern of input flows, and an ellipsis after the arguments when
// asked for; the original arity is the number of argument types.
const eTypeExpression* _mk_arrowType(const cursor& position, eList<eTypeExpression> arguments,
                                     const eTypeExpression* returnType, basicTypes::predicateMode mode,
                                     eCallingConvention convention, bool withEllipsis = false);
// The built-in list type "*" of the element type.
// The type that names the domain declaration, at the position: its name, applied to the domain's
// own type variables when it has any, bound to the declaration. Any other declaration is an
// internal error.
const eTypeExpression* _mk_typeName(const eMemberDeclaration* domain, const cursor& position);
const eTypeExpression* _mk_listType(const cursor& position, const eTypeExpression* element);
eList<eTypeExpression> _mk_typeVariables(eList<eTypeVariable> variables);
// One input flow per type, each with its own information at the given object's position.
eList<eFlow> _mk_inputFlow(const eCursorInfo& info, eList<eTypeExpression> types);
eList<eTypeExpression> _substituteTypeVariables_list(eList<eTypeExpression> values,
                                                     eList<eTypeVariable> variables,
                                                     eList<eTypeExpression> types);
// The value paired with the named variable of the same symbol and flag; else the variable itself.
const eTypeExpression* _doSubstitution(eList<eTypeExpression> values, eList<eTypeVariable> variables,
                                       const eTypeVariable* variable);
// A new meta-variable "CT", the type of a constant before typing.
const eTypeExpression* _mk_DefaultConstantType();
bool isDefaultConstantType(const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTools
