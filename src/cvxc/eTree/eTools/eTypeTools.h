// Sizes and representations of types as term layouts need them: a type's size in memory and
// inside a compound term, and whether a functor argument of the type is held as a pointer. Types
// are followed through their type names to the domains' types (the built-in types give sizes and
// run-time kinds by their attributes).
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTypeTools {

// The built-in attributes a type comes down to, or nullptr (compound, arrow, object, variable).
const eTypeAttributes* _tryGet_eTypeAttributes(const eTypeExpression* type);
// Bytes of a value in memory: the built-in size, 4 for a reference.
std::uint32_t _getTypeSize_InMemory(const eTypeExpression* type);
// Bytes of the argument slot in a term of the functor: a number's own size, 4 for a reference,
// 4 for a boxed large number when the functor boxes its arguments.
std::uint32_t _getTypeSize_InCompoundTerm(const eFunctorInfo& functor, const eTypeExpression* type);
// Numbers (and characters) are held by value; everything else is a reference.
bool is_TypeRepresentedByValue(const eTypeExpression* type);
// The argument slot holds a pointer the collector follows.
bool isFunctorArgumentTreatedAsPointer(const eTypeExpression* type, bool boxingRequired);
bool is_ArrowType(const eTypeExpression* type);
// A type variable, also under a formal name or a box.
bool isTypeVariable(const eTypeExpression* type);

// Inline types: an application of an inline domain to one element type (bound meta-variables
// followed). Gives the element type and the domain's count; false for any other type.
bool tryGetInlinedTypeInfo(const eTypeExpression* type, const eTypeExpression*& element,
                           std::uint32_t& count);
// Texts (string, string8) are inlined with an explicit count; structures need none.
bool inlineTypeMustHaveExplicitSize(const eTypeExpression* element);
// Bytes of one element of an inline type: 2 for string, 1 for string8, else its size in memory.
std::uint32_t _getSizeOfTypeElement(const eTypeExpression* element);
// Bytes of an inline value: a structure's largest functor (a union's size), else count elements.
std::uint32_t _getTypeSize_InMemory_inlinedType(const eTypeExpression* element, std::uint32_t count);

} // namespace cvx::compiler::eTree::eTypeTools
