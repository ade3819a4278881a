// The attributes the language knows by name, with the numbers of arguments each may be written
// with and the places it may stand, and the decision that creating an attribute makes from a
// written name, its number of arguments and its place. Names are interned symbols (the lexer
// lowers them, so "In" and "IN" are "in") and are compared by identity.
#pragma once

#include "cvxc/eTree/attribute/attribute.h"
#include "runtimeCore/symbolTable.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cvx::compiler::eTree::attributes {

using attributeKind = attribute::attributeKind;
using attributeContext = attribute::attributeContext;

struct knownAttribute {
  attributeKind kind;
  std::span<const std::uint32_t> argumentCounts;
  std::span<const attributeContext> contexts;
};

// The entry of the interned name; none for a name the language does not know.
std::optional<knownAttribute> known_attribute(runtime::Symbol name);

// The name of a known kind as written in attributes ("in", "formatstring", ...); "" for ak_user.
const char16_t* kindName(attributeKind kind);

// What creating an attribute does with a name of `arity` arguments written in `context`: make an
// attribute of the kind (a name the table does not know, or knows with another number of
// arguments, makes a user attribute), or refuse it (a known attribute in a place it may not
// stand): the creator then reports it through its reporter (c191) and makes nothing.
struct creationDecision {
  bool refused;
  attributeKind kind;
};
creationDecision decideCreation(runtime::Symbol name, std::uint32_t arity, attributeContext context);

} // namespace cvx::compiler::eTree::attributes
