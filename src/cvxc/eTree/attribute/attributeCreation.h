// The making of attribute objects from the attribute terms the translator meets: the name and
// number of arguments of a term, the object of the attribute's kind (or nothing, after the
// reporter was called, for a term that is no attribute or stands where its kind may not), and the
// list of one declaration, argument or scope with the duplication rule applied.
#pragma once

#include "cvxc/eTree/attribute/attribute.h"

#include <optional>
#include <utility>
#include <vector>

namespace cvx::compiler::attributes {

// The name and arity of a plain name (arity 0) or a plain name applied to arguments; none for
// anything else (a qualified name, a literal, a variable).
std::optional<std::pair<eTree::eSymbol, std::uint32_t>> tryGetAttributeNameAndArity(const eTree::eTerm* term);

using attributeReporter = void (*)(const eTree::eTerm* term);

// The attribute of the term in the context, or null after calling the reporter.
attribute* _tryCreateAttribute_withCheck(const eTree::eTerm* term, attribute::attributeContext context,
                                         basicTypes::argumentNumber argument, attributeReporter reporter);
attribute* _mk_Attribute(const eTree::eTerm* term, attribute::attributeKind kind,
                         attribute::attributeContext context, basicTypes::argumentNumber argument);

// The attributes of one item in source order: made from the last term to the first (so reports
// come in that order), then walked from the first: an erroneous attribute is dropped, a valid one
// checked against every later one and kept; of two duplicates the first written survives.
std::vector<attribute*> makeAttributeList(const std::vector<const eTree::eTerm*>& terms,
                                          attribute::attributeContext context,
                                          basicTypes::argumentNumber argument, attributeReporter reporter);

// The translator's reporter: c191 with the term's text, a warning at the term.
void illegalAttributeTerm(const eTree::eTerm* term);

} // namespace cvx::compiler::attributes
