// Typed access to every node's fields, expanded from the model's table: withAlternative hands a
// node to a callable as its own alternative (or record) struct, forEachField hands each field
// of such a struct to a callable as a reference of its own type, in layout order, and withFields
// hands all of them at once, as the arguments of one call. Code that
// treats all nodes alike (reflection, copying, relocation, dispatch) is written once over these.
#pragma once

#include "cvxc/Support/treeModelMacros.h"
#include "cvxc/eTree/eTreeNodes.h"

#include <type_traits>
#include <utility>

namespace cvx::compiler::eTree {

// Whether Node is the struct Alternative, const or not.
template <class Node, class Alternative>
concept nodeStructOf = std::is_same_v<std::remove_const_t<Node>, Alternative>;

// Calls visit(name, field) for each field of the alternative or record struct `node`, shared
// fields first. The meta-variable's packed fields are not listed (it has no generic form).
#define CHOICE(Type, Maker, number)
#define ALT(Type, alternative, number, ...)                                                                  \
  template <nodeStructOf<Type::alternative> Node, class Visit>                                               \
  void forEachField([[maybe_unused]] Node& n, [[maybe_unused]] Visit&& visit) {                              \
    CVX_MODEL_FIELD_CALLS(Type##_shared __VA_ARGS__)                                                         \
  }
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, spelling, number, ...)                                                                  \
  template <nodeStructOf<Type> Node, class Visit>                                                            \
  void forEachField([[maybe_unused]] Node& n, [[maybe_unused]] Visit&& visit) {                              \
    CVX_MODEL_FIELD_CALLS(__VA_ARGS__)                                                                       \
  }
#include "cvxc/eTree/eTreeModel.def"

// Returns use(fields...) with the fields of the alternative or record struct `node`, shared fields
// first: the node unpacked into the arguments of a call.
#define CHOICE(Type, Maker, number)
#define ALT(Type, alternative, number, ...)                                                                  \
  template <nodeStructOf<Type::alternative> Node, class Use>                                                 \
  decltype(auto) withFields([[maybe_unused]] Node& n, Use&& use) {                                           \
    return use(CVX_MODEL_ARGUMENTS(Type##_shared __VA_ARGS__));                                              \
  }
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, spelling, number, ...)                                                                  \
  template <nodeStructOf<Type> Node, class Use>                                                              \
  decltype(auto) withFields([[maybe_unused]] Node& n, Use&& use) {                                           \
    return use(CVX_MODEL_ARGUMENTS(__VA_ARGS__));                                                            \
  }
#include "cvxc/eTree/eTreeModel.def"

// A switch over `node`'s alternative inside a switch over its type, for the expansions that go
// from a node to its alternative.
#define CVX_MODEL_SWITCH_ON_ALTERNATIVE(Type)                                                                \
  case nodeType::Type:                                                                                       \
    switch (static_cast<Type::Kind>(node->kind)) {
#define CVX_MODEL_END_SWITCH_ON_ALTERNATIVE                                                                  \
  }                                                                                                          \
  break;

// Calls use(alternative) with `node` as the struct of its alternative (a const reference); the
// result is use's. A node of an unknown type or alternative gets use(*node) as an eNode.
template <class Use> decltype(auto) withAlternative(const eNode* node, Use&& use) {
  switch (node->ntype) {
#define CHOICE(Type, Maker, number) CVX_MODEL_SWITCH_ON_ALTERNATIVE(Type)
#define ALT(Type, alternative, number, ...)                                                                  \
  case Type::Kind::alternative:                                                                              \
    return use(as<Type::alternative>(static_cast<const Type*>(node)));
#define ALT_BY_HAND(Type, alternative, number) ALT(Type, alternative, number)
#define END_CHOICE(Type) CVX_MODEL_END_SWITCH_ON_ALTERNATIVE
#define RECORD(Type, spelling, number, ...)                                                                  \
  case nodeType::Type:                                                                                       \
    return use(static_cast<const Type&>(*node));
#include "cvxc/eTree/eTreeModel.def"
  }
  return use(*node);
}

// withAlternative for a term: one switch over its kind, for walks of terms that run per node.
template <class Use> decltype(auto) withTermAlternative(const eTerm* term, Use&& use) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
#define CVX_TERM_OPERATION(alternative, ...)                                                                 \
  case eTerm::Kind::alternative:                                                                             \
    return use(as<eTerm::alternative>(term));
#include "cvxc/eTree/eTermOperations.inc"
  }
  return use(static_cast<const eNode&>(*term));
}

} // namespace cvx::compiler::eTree
