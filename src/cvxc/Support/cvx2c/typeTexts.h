// The C++ texts of Corvex types and names in generated headers: keyword-safe names, references to
// domains, generic applications, parameters and parameter lists, calling conventions. Each text
// comes as a new string or appended to one (the header's text), which spares the temporaries.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <string>
#include <string_view>

namespace cvx::compiler::cvx2c {

// Whether the name is one of the words C++ compilers reserve (exact, case-sensitive).
bool isCppKeyword(std::u16string_view name);
// The name with "_" appended when it is such a word.
std::u16string avoidCppKeywords(std::u16string_view name);
void appendAvoidingCppKeywords(std::u16string& out, std::u16string_view name);

std::u16string_view callingConventionText(eTree::eCallingConvention convention);

// The reference to the domain a type name names: "_builtIn_class::integer", "geo_class::shape",
// "geo::canvas_interface*" for an interface type.
std::u16string typeNameText(const eTree::eTypeName* name);
void appendTypeNameText(std::u16string& out, const eTree::eTypeName* name);
// The text of any type: a formal name follows its type after a blank.
std::u16string typeText(const eTree::eTypeExpression* type);
void appendTypeText(std::u16string& out, const eTree::eTypeExpression* type);
// The text of the type without its formal names.
std::u16string typeTextWithoutName(const eTree::eTypeExpression* type);
void appendTypeTextWithoutName(std::u16string& out, const eTree::eTypeExpression* type);

// Whether values of the type are passed as pointers to their data: texts, symbols, binaries and
// compound values other than enumerations.
bool isTailedValue(const eTree::eTypeExpression* type);
// " const " for a tailed value, " " otherwise.
std::u16string_view constIfTailed(const eTree::eTypeExpression* type);
// " * " for a value wider than an address that the convention boxes, " " otherwise.
std::u16string_view storageStar(eTree::eCallingConvention convention, const eTree::eTypeExpression* type);

// The parameter list of a predicate type: each parameter by its flow while flows remain, then by
// its type text alone, joined with ", "; empty for no parameters.
std::u16string parametersText(eTree::eList<eTree::eTypeExpression> types, const eTree::eFlowPattern* flows,
                              eTree::eCallingConvention convention);
void appendParametersText(std::u16string& out, eTree::eList<eTree::eTypeExpression> types,
                          const eTree::eFlowPattern* flows, eTree::eCallingConvention convention);

// The argument types of a predicate type; empty when they are not known.
eTree::eList<eTree::eTypeExpression> argumentTypes(const eTree::eTypeExpression::arrowtype& arrow);

} // namespace cvx::compiler::cvx2c
