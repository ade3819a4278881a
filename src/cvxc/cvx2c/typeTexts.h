// The C++ texts of Corvex types and names in generated headers: keyword-safe names, references to
// domains, generic applications, parameters and parameter lists, calling conventions. Each text
// is appended to a string (the header's text), which spares the temporaries.
#pragma once

#include "cvxc/cvx2c/domainFacts.h"
#include "cvxc/cvx2c/headerText.h"
#include "cvxc/eTree/eTree.h"

#include <string>
#include <string_view>

namespace cvx::compiler::cvx2c {

// Whether the name is one of the words C++ compilers reserve (exact, case-sensitive).
bool isCppKeyword(std::u16string_view name);
// Accelerate the common case: every such word starts and ends with a lower-case letter and is at
// most 16 units long; names that fail this are not looked up.
inline bool mayBeCppKeyword(std::u16string_view name) {
  return !name.empty() && name.size() <= 16 && name.front() >= u'a' && name.front() <= u'z' &&
         name.back() >= u'a' && name.back() <= u'z';
}
// The name with "_" appended when it is such a word.
std::u16string avoidCppKeywords(std::u16string_view name);
inline void appendAvoidingCppKeywords(textBuffer& out, std::u16string_view name) {
  out += name;
  if (mayBeCppKeyword(name) && isCppKeyword(name)) out += u'_';
}
// Appends the name made of the pieces, with "_" after it when the whole is such a word.
template <class... Pieces> void appendJoinedAvoidingCppKeywords(textBuffer& out, const Pieces&... pieces) {
  const std::size_t start = out.size();
  ((out += std::u16string_view(pieces)), ...);
  if (isCppKeyword(std::u16string_view(out).substr(start))) out += u'_';
}
// "_" when the name is such a word, nothing otherwise: what follows the name to keep it apart.
inline std::u16string_view cppKeywordMark(std::u16string_view name) {
  return isCppKeyword(name) ? u"_" : u"";
}

// Appends the calling convention's word: RAVAVE_CALL, __cdecl, __stdcall or NO_CALL.
void appendCallingConvention(textBuffer& out, eTree::eCallingConvention convention);

// The text of an object type: its scope's C++ name and "*" (type arguments are reported).
void appendObjectTypeText(textBuffer& out, const eTree::eTypeExpression::objecttype& object);

// The text of any type: a formal name follows its type after a blank. Domains are referred to as
// `domains` knows them.
void appendTypeText(textBuffer& out, const eTree::eTypeExpression* type, domainFacts& domains);
// The text of the type without its formal names.
void appendTypeTextWithoutName(textBuffer& out, const eTree::eTypeExpression* type, domainFacts& domains);

// " const " for a value passed as a pointer to its data, " " otherwise.
std::u16string_view constIfTailed(const eTree::eTypeExpression* type, domainFacts& domains);
// " * " for a value wider than an address that the convention boxes, " " otherwise.
std::u16string_view storageStar(eTree::eCallingConvention convention, const eTree::eTypeExpression* type,
                                domainFacts& domains);

// The parameter list of a predicate type: each parameter by its flow while flows remain, then by
// its type text alone, joined with ", "; empty for no parameters.
void appendParametersText(textBuffer& out, eTree::eList<eTree::eTypeExpression> types,
                          const eTree::eFlowPattern* flows, eTree::eCallingConvention convention,
                          domainFacts& domains);

// The flows of a flow pattern, in argument order; empty for a pattern without flows.
eTree::eList<eTree::eFlow> flowsOf(const eTree::eFlowPattern* pattern);

// The argument types of a predicate type; empty when they are not known.
eTree::eList<eTree::eTypeExpression> argumentTypes(const eTree::eTypeExpression::arrowtype& arrow);

} // namespace cvx::compiler::cvx2c
