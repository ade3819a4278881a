// The structs of the semantic tree, expanded from the model's table: each choice type with its
// numbered alternatives (which every pass switches on) and each record (kind 0).
#pragma once

#include "cvxc/Support/treeModelMacros.h"
#include "cvxc/eTree/eTreeCommon.h"
#include "cvxc/eTree/eTreeValues.h"

namespace cvx::compiler::eTree {

// The choice types with their shared fields, declaring their alternatives; the records whole.
#define CHOICE(Type, Maker, number)                                                                          \
  struct Type : eNode {                                                                                      \
    static constexpr nodeType nodeTypeTag = nodeType::Type;                                                  \
    enum class Kind : std::uint8_t;                                                                          \
    CVX_MODEL_MEMBERS(Type##_shared)
#define ALT(Type, alternative, number, ...) struct alternative;
#define ALT_BY_HAND(Type, alternative, number) struct alternative;
#define END_CHOICE(Type)                                                                                     \
  }                                                                                                          \
  ;
#define RECORD(Type, spelling, number, ...)                                                                  \
  struct Type : eNode {                                                                                      \
    static constexpr nodeType nodeTypeTag = nodeType::Type;                                                  \
    CVX_MODEL_MEMBERS(__VA_ARGS__)                                                                           \
  };
#include "cvxc/eTree/eTreeModel.def"

// The numbers of the alternatives.
#define CHOICE(Type, Maker, number) enum class Type::Kind : std::uint8_t {
#define ALT(Type, alternative, number, ...) alternative = number,
#define ALT_BY_HAND(Type, alternative, number) alternative = number,
#define END_CHOICE(Type)                                                                                     \
  }                                                                                                          \
  ;
#define RECORD(Type, spelling, number, ...)
#include "cvxc/eTree/eTreeModel.def"

// The alternatives with their own fields.
#define CHOICE(Type, Maker, number)
#define ALT(Type, alternative, number, ...) CVX_MODEL_ALTERNATIVE(Type, alternative, __VA_ARGS__)
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, spelling, number, ...)
#include "cvxc/eTree/eTreeModel.def"

// Made for most terms by type analysis: the name's number and the number fill the word of the
// node's header, the information object the second word.
struct eTypeExpression::typemetavariable : eTypeExpression {
  static constexpr Kind tag = Kind::typemetavariable;
  std::uint16_t nameNumber; // the name's, as the meta-variable was created (metaVariableNames.h)
  std::uint32_t number;     // as the meta-variable was created
  eTypeMetaVariableInfo* info;
  eText name() const;
};

// A clause family: the clauses of one predicate in source order.
using eClauseFamily = eList<eClause>;

} // namespace cvx::compiler::eTree
