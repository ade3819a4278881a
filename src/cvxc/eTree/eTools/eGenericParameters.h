// Shapes inside types: type variables and polymorphic conversions, conflicts between supported
// applications of one generic interface, the generic class parameters a type depends on, and
// whether the size of a known type depends on the target platform.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::eTree::eTypeTools {

// Through boxes and bound meta-variables (not type names); nullptr for any other type.
const eTypeVariable* _tryGetTypeVariable(const eTypeExpression* type);
bool isPolymorphicType_inConversion(const eTypeExpression* type);
bool isConversionWithPolymorphicType(const eTypeExpression* a, const eTypeExpression* b);
// An object type with type arguments, also through formal names, boxes, meta-variables and synonyms.
bool isParameterizedScopeApplication(const eTypeExpression* type);
// Two applications of one object type that differ in a type argument of a position both have.
bool isSupportConflict(const eTypeExpression* a, const eTypeExpression* b);
bool isSupportConflict_argList(eList<eTypeExpression> a, eList<eTypeExpression> b);

// The equality of type analysis without binding anything, a tree service; without it structural
// equality.
using equalWithoutBinding = bool (*)(const eTypeExpression*, const eTypeExpression*);

// Named type variables flagged as class parameters, in order of occurrence (repeats kept).
std::vector<const eTypeVariable*> _extractGenericClassParameterFromType_inner(const eTypeExpression* type);
// The same, each variable once.
std::vector<const eTypeVariable*> _extractGenericClassParameterFromType(const eTypeExpression* type);
std::vector<const eTypeVariable*> _extractGenericClassParameter_eTypeName(const eTypeName* name);
std::vector<const eTypeVariable*> _extractGenericClassParameter_TypeList(eList<eTypeExpression> types);
bool typeDependsFromGenericClassParameter(const eTypeExpression* type);

bool isPlatformDependentKnownType(const eTypeExpression* type);
bool isPlatformDependentKnownType_typeName(const eTypeName* name);
bool isPlatformDependentKnownType_typeAttributes(const eTypeAttributes& attributes);
// Only signed and unsigned integral, character and floating-point kinds are not.
bool isPlatformDependentKnownType_byKind(runtime::TypeKind kind);

} // namespace cvx::compiler::eTree::eTypeTools
