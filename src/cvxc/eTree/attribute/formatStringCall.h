// The format-string check at one call of a predicate whose argument carries "formatstring": the
// format argument must be a string literal; the terms after the fixed arguments are checked
// against its conversions. What the check needs to know of a term (the run-time kind of its type,
// its position) comes through a narrow interface, which the tree's own answer implements.
#pragma once

#include "cvxc/eTree/attribute/formatStringCheck.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::formatString {

class callQueries {
public:
  // The run-time kind of the term's type; none when the type has none (or is not known yet).
  virtual std::optional<TypeKind> runtimeKindOf(const eTerm* term) const = 0;
  virtual basicTypes::cursor cursorOf(const eTerm* term) const = 0;

protected:
  ~callQueries() = default;
};

// The answers of the semantic tree: the type its information object holds, followed through type
// names to the definition (built-in attributes, numbers, predicate types, compound types).
const callQueries& treeQueries();

// One call: `formatArgument` counts from 1 among the arguments of `calledType` (an arrow type);
// `arguments` are the call's terms. Nothing is checked unless the format is a string literal.
// Trailing terms come in pairs with their type libraries, except for the c and nocall
// conventions, which pass them bare.
void checkCall(std::int32_t formatArgument, const eTypeExpression* calledType, eList<eTerm> arguments,
               const callQueries& queries = treeQueries());

} // namespace cvx::compiler::eTree::formatString
