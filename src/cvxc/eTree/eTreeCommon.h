// Common ground of the semantic-tree model: the header every node starts with (which type it is
// and the number of its alternative), immutable lists in region memory, names as symbol plus
// text; eTreeForward.h names the classes the nodes refer to. Include eTree.h for the whole model.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/basicTypes/compileTimeInt.h"
#include "cvxc/eTree/eNameText.h"
#include "cvxc/eTree/eTreeForward.h"
#include "runtimeCore/symbolTable.h"

#include <cassert>
#include <cstdint>
#include <string_view>

namespace cvx::compiler {
class typeSubstitution;
class attribute;
class variableInfo;
} // namespace cvx::compiler

namespace cvx::compiler::eTree {

using basicTypes::cursor;
using eSymbol = runtime::Symbol;
using eText = std::u16string_view; // a text in region memory or a symbol's text

// Node types (eTreeNodes.h), and which type of the model a node belongs to; the dumper and the
// generic walkers dispatch on it.
#define CHOICE(Type, Maker, number) struct Type;
#define ALT(Type, alternative, number, ...)
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, spelling, number, ...) struct Type;
#include "cvxc/eTree/eTreeModel.def"
class eTypeExpressionList;

enum class nodeType : std::uint8_t {
#define CHOICE(Type, Maker, number) Type = number,
#define ALT(Type, alternative, number, ...)
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, spelling, number, ...) Type = number,
#include "cvxc/eTree/eTreeModel.def"
};

// Every node starts with its type and its alternative number (0 for a record).
struct eNode {
  nodeType ntype;
  std::uint8_t kind;
};

// An immutable list of nodes in source order.
template <class T> struct eList {
  const T* const* items = nullptr;
  std::uint32_t count = 0;

  const T* const* begin() const { return items; }
  const T* const* end() const { return items + count; }
  std::uint32_t size() const { return count; }
  bool empty() const { return count == 0; }
  const T* operator[](std::uint32_t i) const {
    assert(i < count);
    return items[i];
  }
};

// A name: its identity and its spelling (16 bytes).
struct eName {
  eSymbol symbol = nullptr;
  eNameText text;
};

// Alternatives of a choice type derive from it and carry `static constexpr ... tag`.
template <class Alternative, class Base> bool is(const Base* node) {
  return node->kind == static_cast<std::uint8_t>(Alternative::tag);
}

template <class Alternative, class Base> const Alternative& as(const Base* node) {
  assert(node->kind == static_cast<std::uint8_t>(Alternative::tag));
  return static_cast<const Alternative&>(*node);
}

// core::positiveOptional: an arity that may be absent.
constexpr std::uint32_t noArity = 4294967295u;

} // namespace cvx::compiler::eTree
