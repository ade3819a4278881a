// The generic notation in which the printers (PrettyPrint) and the tree's own message texts write
// values that are not texts or numbers: a tree node as its alternative's name with its fields in
// parentheses, enumerations by name,
// strings and characters quoted with the run time's escapes, reals in the run time's text form,
// information objects by their class name; never an address. Nodes are walked on an explicit
// stack, so a node of any depth is written.
#pragma once

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/eInfoObject.h"
#include "cvxc/eTree/eTree.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace cvx::compiler::eTree {

// The node as functor(arguments); a field-less alternative as its name alone.
std::u16string genericNotation(const eTree::eNode* node);
// Texts and reals in the run time's forms.
std::u16string quotedText(std::u16string_view text);
std::u16string quotedCharacter(char16_t c);
std::u16string realText(double value);

// Names of the enumerations that the printers write.
std::u16string_view enumerationName(basicTypes::predicateMode value);
std::u16string_view enumerationName(basicTypes::unifyOperationKind value);
std::u16string_view enumerationName(basicTypes::predicateOrFunction value);
std::u16string_view enumerationName(runtime::TypeKind value);
std::u16string_view enumerationName(eTree::minOrMax value);
std::u16string_view enumerationName(eTree::eCallingConvention value);
std::u16string_view enumerationName(eTree::eFactOperationKind value);
std::u16string_view enumerationName(eTree::eMemberKind value);
std::u16string_view enumerationName(eTree::eEllipsis value);

// Appends a value as `write` writes it: texts unchanged, integers in decimal, everything else
// in generic notation.
template <class T> void appendValue(std::u16string& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::u16string_view>)
    out += std::u16string_view(value);
  else if constexpr (std::is_same_v<T, bool>)
    out += value ? u"true" : u"false";
  else if constexpr (std::is_same_v<T, char16_t>)
    out += value;
  else if constexpr (std::is_integral_v<T>)
    appendDecimal(out, value);
  else if constexpr (std::is_floating_point_v<T>)
    out += realText(value);
  else if constexpr (std::is_enum_v<T>)
    out += enumerationName(value);
  else if constexpr (std::is_pointer_v<T> &&
                     std::is_base_of_v<eTree::eNode, std::remove_cv_t<std::remove_pointer_t<T>>>)
    out += value ? genericNotation(value) : std::u16string(u"none");
  else if constexpr (std::is_pointer_v<T> &&
                     std::is_base_of_v<eTree::eInfoObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
    out += value ? value->className() : std::u16string_view(u"none");
  else
    static_assert(sizeof(T) == 0, "no generic notation for this type");
}

// As appendValue, but strings and characters quoted with the run time's escapes.
template <class T> void appendQuotedValue(std::u16string& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::u16string_view>)
    out += quotedText(std::u16string_view(value));
  else if constexpr (std::is_same_v<T, char16_t>)
    out += quotedCharacter(value);
  else
    appendValue(out, value);
}

} // namespace cvx::compiler::eTree
