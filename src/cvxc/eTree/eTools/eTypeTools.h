// Sizes and representations of types: a value's bytes in memory, in a compound term, on the
// stack and as a parameter, bits in unchecked conversions, sizes of literals and inline values;
// whether a type is held by value and whether a functor argument is a pointer. Address and
// functor sizes come from the run's target description only.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <optional>
#include <string_view>

namespace cvx::compiler::eTree::eTypeTools {

// The type a domain is defined by, through formal names, bound meta-variables, boxes and declared
// type names (their base type, else their own type); a cyclic definition stops after a bounded
// number of steps.
const eTypeExpression* _definingType(const eTypeExpression* type);
// The built-in attributes a type comes down to, or nullptr (compound, arrow, object, variable).
const eTypeAttributes* _tryGet_eTypeAttributes(const eTypeExpression* type);
// The type inside a box, through formal names, type names and bound meta-variables; nullptr.
const eTypeExpression* _tryGetOriginalBoxedType(const eTypeExpression* type);
inline bool is_BoxedType(const eTypeExpression* type) {
  return _tryGetOriginalBoxedType(type) != nullptr;
}
// The type names a domain whose base domain is an enumeration.
bool is_EnumericType(const eTypeExpression* type);

std::uint32_t _getTypeSize_InMemory(const eTypeExpression* type);
// Bytes of the argument slot in a term of the functor.
std::uint32_t _getTypeSize_InCompoundTerm(const eFunctorInfo& functor, const eTypeExpression* type);
std::uint32_t _getTypeSize_InStack(const eTypeExpression* type);
std::uint32_t _getTypeSize_InParameters(const eTypeExpression* type, const eFlow* flow, bool isForeign);
bool isParameterForcedByValue(const eTypeExpression* type, const eFlow* flow);
std::uint32_t _getParametersSize(eList<eTypeExpression> types, eList<eFlow> flows, bool isForeign);
std::uint32_t _getParametersSize_byArrowType(const eTypeExpression* arrow);
std::uint32_t _getTypeBitSize_InUncheckedConvert(const eTypeExpression* type);
std::uint32_t _getSourceSizeInBytes_uncheckedConvert2InlineType(const eTerm* term,
                                                                const eTypeExpression* type);
std::uint32_t _getSourceBitSize_uncheckedConvert2InlineType(const eTerm* term, const eTypeExpression* type);
// Texts with their terminating zero in UTF-16 units, binaries by their bytes; none otherwise.
std::optional<std::uint32_t> _tryGetLiteralSize_InMemory(const eLiteral* literal);
bool is_SameTypeSize(const eTypeExpression* a, const eTypeExpression* b);
std::uint32_t _getTypeSize_InMemory_inlinedType(const eTypeExpression* elementType, std::uint32_t count);
// 2 for string, 1 for string8, else the element's size in memory.
std::uint32_t _getSizeOfTypeElement(const eTypeExpression* elementType);
std::uint32_t _getMaxFunctorSize(eList<eMemberDeclaration> functors);
// At most 4 becomes 4; larger sizes grow to a multiple of 4.
std::uint32_t _alignSize2StackElement(std::uint32_t size);

// Numbers (and characters) are held by value; everything else is a reference.
bool is_TypeRepresentedByValue(const eTypeExpression* type);
// The argument slot holds a pointer the collector follows.
bool isFunctorArgumentTreatedAsPointer(const eTypeExpression* type, bool boxingRequired);
bool is_ArrowType(const eTypeExpression* type);
// A type variable, also under a formal name or a box.
bool isTypeVariable(const eTypeExpression* type);

} // namespace cvx::compiler::eTree::eTypeTools

namespace cvx::compiler::eTree::eTools {
// Bytes of a bit size: 1, 2, 4 or 8; more than 64 bits is an internal error.
std::uint32_t _bitSizes_2_ByteSizeInMemory(std::uint32_t bits);
// cc_c, cc_stdcall and cc_apicall.
bool isForeignLanguage(eCallingConvention convention);
// The convention's name as messages and generated names write it ("INNER" for cc_nocall).
std::u16string_view callingConventionText(eCallingConvention convention);
} // namespace cvx::compiler::eTree::eTools
