// The factories of the semantic-tree nodes, expanded from the model's table: one per alternative
// (in a namespace per type, e.g. mkTerm::andterm, mkLocation::variablename) and one per record
// (mk_eClause, ...). Nodes go to the current region; alternatives without fields are one shared
// constant each (made here when the node is no more than its header).
#pragma once

#include "cvxc/Support/treeModelMacros.h"
#include "cvxc/eTree/TypeInfo/metaVariableNames.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeFieldWalk.h"
#include "cvxc/eTree/eTreeNodes.h"

#include <initializer_list>
#include <span>

namespace cvx::compiler::eTree {

template <class T> T* allocNode() {
  T* n = currentRegion().make<T>();
  n->ntype = T::nodeTypeTag;
  if constexpr (requires { T::tag; })
    n->kind = static_cast<std::uint8_t>(T::tag);
  else
    n->kind = 0;
  return n;
}

// The one node of a field-less alternative; it lives outside the regions.
template <class T> const T* sharedNode() {
  static const T node = [] {
    T n{};
    n.ntype = T::nodeTypeTag;
    n.kind = static_cast<std::uint8_t>(T::tag);
    return n;
  }();
  return &node;
}

// A node of the alternative or record T with the given fields in layout order, made as T's
// factory makes it (the one shared node of a field-less alternative).
template <class T, class... Values> const T* makeNode(const Values&... values) {
  if constexpr (requires { T::tag; } && sizeof(T) == sizeof(eNode)) {
    return sharedNode<T>();
  } else {
    T* n = allocNode<T>();
    withFields(*n, [&](auto&... fields) { ((fields = values), ...); });
    return n;
  }
}

// A node equal to `node` in the current region, made as its factory makes it.
template <class T> const T* remake(const T& node) {
  return withFields(node, [](const auto&... fields) { return makeNode<T>(fields...); });
}

// A list in the current region.
template <class T> eList<T> mkList(std::span<const T* const> items) {
  eList<T> list;
  if (items.empty()) return list;
  auto** copy =
      static_cast<const T**>(currentRegion().allocate(items.size() * sizeof(const T*), alignof(const T*)));
  for (std::size_t i = 0; i < items.size(); ++i) copy[i] = items[i];
  list.items = copy;
  list.count = static_cast<std::uint32_t>(items.size());
  return list;
}
template <class T> eList<T> mkList(std::initializer_list<const T*> items) {
  return mkList<T>(std::span<const T* const>(items.begin(), items.size()));
}

// A name whose text is copied into the current region; its symbol is interned.
eName mkName(std::u16string_view text);

// One factory per alternative, in a namespace per choice type; one per record.
#define CHOICE(Type, Maker, number) namespace mk##Maker {
#define ALT(Type, alternative, number, ...)                                                                  \
  inline const Type* alternative(CVX_MODEL_PARAMETERS(Type##_shared __VA_ARGS__)) {                          \
    if constexpr (sizeof(Type::alternative) == sizeof(eNode)) {                                              \
      return sharedNode<Type::alternative>();                                                                \
    } else {                                                                                                 \
      auto* n = allocNode<Type::alternative>();                                                              \
      CVX_MODEL_STORES(Type##_shared __VA_ARGS__)                                                            \
      return n;                                                                                              \
    }                                                                                                        \
  }
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type) }
#define RECORD(Type, spelling, number, ...)                                                                  \
  inline const Type* mk_##Type(CVX_MODEL_PARAMETERS(__VA_ARGS__)) {                                          \
    auto* n = allocNode<Type>();                                                                             \
    CVX_MODEL_STORES(__VA_ARGS__)                                                                            \
    return n;                                                                                                \
  }
#include "cvxc/eTree/eTreeModel.def"

namespace mkTypeExpression {
inline const eTypeExpression* typemetavariable(eTypeMetaVariableInfo* info, eText name,
                                               std::uint32_t number) {
  auto* n = allocNode<eTypeExpression::typemetavariable>();
  n->info = info;
  n->nameNumber = metaVariableNames::numberFor(name, n);
  n->number = number;
  return n;
}
} // namespace mkTypeExpression

} // namespace cvx::compiler::eTree
