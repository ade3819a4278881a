// The table of known attributes (see knownAttributes.h), data that one look-up walks.
#include "cvxc/eTree/attribute/knownAttributes.h"

#include <algorithm>
#include <array>

namespace cvx::compiler::eTree::attributes {
namespace {

// The rows below hold spans that point into these arrays and do not own them, so the arrays must
// have static storage and stand before the table.
constexpr std::uint32_t none[] = {0};
constexpr std::uint32_t noneOrOne[] = {0, 1};
constexpr std::uint32_t one[] = {1};
constexpr attributeContext argument[] = {attributeContext::actx_argument};
constexpr attributeContext member[] = {attributeContext::actx_memberdeclaration};
constexpr attributeContext scope[] = {attributeContext::actx_scopedeclaration};

struct row {
  const char16_t* name;
  knownAttribute entry;
};

// The position of a row is also the index of its interned name, so a new row needs no change
// elsewhere in the look-up. Names must stay unique, as the first match wins.
constexpr row table[] = {
    {u"in", {attributeKind::ak_input, none, argument}},
    {u"out", {attributeKind::ak_output, none, argument}},
    {u"formatstring", {attributeKind::ak_formatstring, none, argument}},
    {u"inline", {attributeKind::ak_inline, noneOrOne, argument}},
    {u"byval", {attributeKind::ak_byvalue, none, argument}},
    {u"deprecated", {attributeKind::ak_deprecated, one, member}},
    {u"retired", {attributeKind::ak_retired, one, member}},
    {u"union", {attributeKind::ak_union, none, member}},
    {u"used", {attributeKind::ak_used, none, member}},
    {u"nodefaultconstructor", {attributeKind::ak_nodefaultconstructor, none, scope}},
};

// The interned names of the table, made once (the symbol table lives for the process).
const std::array<runtime::Symbol, std::size(table)>& internedNames() {
  // Interning happens at the first look-up, not during static initialisation; later calls only
  // return the finished array.
  static const std::array<runtime::Symbol, std::size(table)> names = [] {
    std::array<runtime::Symbol, std::size(table)> result{};
    for (std::size_t i = 0; i < std::size(table); ++i) result[i] = runtime::InsertSymbol(table[i].name);
    return result;
  }();
  return names;
}

} // namespace

std::optional<knownAttribute> known_attribute(runtime::Symbol name) {
  const auto& names = internedNames();
  // Symbols are compared by identity, so the caller must pass an interned name. The index found in
  // the names selects the row of the table.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return table[i].entry;
  return std::nullopt;
}

const char16_t* kindName(attributeKind kind) {
  for (const row& r : table)
    if (r.entry.kind == kind) return r.name;
  return u"";
}

creationDecision decideCreation(runtime::Symbol name, std::uint32_t arity, attributeContext context) {
  const std::optional<knownAttribute> known = known_attribute(name);
  // Name and count are tested before the place, so a user attribute is never refused: "in" with
  // one argument becomes one wherever it stands.
  if (!known || std::ranges::find(known->argumentCounts, arity) == known->argumentCounts.end())
    return {false, attributeKind::ak_user};
  const bool allowed = std::ranges::find(known->contexts, context) != known->contexts.end();
  // A refusal still carries the known kind. For example, "deprecated" with one argument on a scope
  // gives refused with ak_deprecated, while on a member it is accepted.
  return {!allowed, known->kind};
}

} // namespace cvx::compiler::eTree::attributes
