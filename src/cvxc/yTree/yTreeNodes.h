// The structs of the syntax tree, expanded from the model's table (yTreeModel.def): each choice
// type with its numbered alternatives (which every reader switches on) and each record.
#pragma once

#include "cvxc/Support/treeModelMacros.h"
#include "cvxc/yTree/yTreeCommon.h"
#include "cvxc/yTree/yTreeNames.h"

#include <cstddef>
#include <cstdint>

namespace cvx::compiler::yTree {

struct yLiteral;
struct yVariable;

// The choice types with their kind byte, declaring their alternatives; the records whole.
#define CHOICE(Type)                                                                                         \
  struct Type {                                                                                              \
    enum class Kind : std::uint8_t;                                                                          \
    Kind kind;
#define ALT(Type, alternative, number, ...) struct alternative;
#define ALT_BY_HAND(Type, alternative, number) struct alternative;
#define END_CHOICE(Type)                                                                                     \
  }                                                                                                          \
  ;
#define RECORD(Type, ...)                                                                                    \
  struct Type {                                                                                              \
    CVX_MODEL_MEMBERS(__VA_ARGS__)                                                                           \
  };
#include "cvxc/yTree/yTreeModel.def"

// The numbers of the alternatives.
#define CHOICE(Type) enum class Type::Kind : std::uint8_t {
#define ALT(Type, alternative, number, ...) alternative = number,
#define ALT_BY_HAND(Type, alternative, number) alternative = number,
#define END_CHOICE(Type)                                                                                     \
  }                                                                                                          \
  ;
#define RECORD(Type, ...)
#include "cvxc/yTree/yTreeModel.def"

// The alternatives with their own fields.
#define CHOICE(Type)
#define ALT(Type, alternative, number, ...) CVX_MODEL_ALTERNATIVE(Type, alternative, __VA_ARGS__)
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, ...)
#include "cvxc/yTree/yTreeModel.def"

// The variable node follows this one's kind byte in the same block (at variableOffset), so that a
// variable occurrence takes one allocation and no reference.
struct yTerm::variable : yTerm {
  static constexpr Kind tag = Kind::variable;
  static constexpr std::size_t variableOffset = 1;
  const yVariable* value() const {
    return reinterpret_cast<const yVariable*>(reinterpret_cast<const char*>(this) + variableOffset);
  }
};
static_assert(sizeof(yTerm::variable) <= yTerm::variable::variableOffset);
static_assert(sizeof(yTerm::namedterm) == 24, "a named term is its kind and its name");
static_assert(sizeof(yVariable::variablename) == 24, "a variable's name is inside its node");

} // namespace cvx::compiler::yTree
