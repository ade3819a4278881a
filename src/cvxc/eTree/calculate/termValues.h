// The results every compile-time evaluation hands on: the constructors of calculate::termValue
// (nocalculate, fatalerror, value, succeedvalue, failurevalue), the evaluation modes, and the
// result and operator types of the special predicates.
#pragma once

#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eTree.h"

#include <optional>
#include <vector>

namespace cvx::compiler::calculate {

using eTree::eTerm;

inline termValue nocalculate(const eTerm* term) {
  return {termValue::Kind::nocalculate, term};
}
inline termValue fatalerror(const eTerm* term) {
  return {termValue::Kind::fatalerror, term};
}
inline termValue value(const eTerm* term) {
  return {termValue::Kind::value, term};
}
inline termValue succeedvalue() {
  return {termValue::Kind::succeedvalue, nullptr};
}
inline termValue failurevalue() {
  return {termValue::Kind::failurevalue, nullptr};
}
inline bool isValue(const termValue& v) {
  return v.kind == termValue::Kind::value;
}

// cm_commoncase: a functor application is a value as it stands. cm_constant: the value term of a
// constant declaration, whose functor applications are rebuilt from their arguments' values.
enum class calcMode : std::uint8_t { cm_commoncase = 1, cm_constant };

} // namespace cvx::compiler::calculate

namespace cvx::compiler::specialPredicates {

using calculate::termValue;
using eTree::eLiteral;
using eTree::eTerm;
using termList = std::vector<const eTerm*>;

// novalue (empty): the built-in is not evaluated for these arguments; okvalue: its value.
struct sp_result {
  std::optional<termValue> ok;
  static sp_result novalue() { return {}; }
  static sp_result okvalue(const termValue& v) { return {v}; }
  bool isNoValue() const { return !ok.has_value(); }
};

enum class arithmPredicates : std::uint8_t {
  pluspredicate_ = 1,
  minuspredicate_,
  mulpredicate_,
  powpredicate_,
  realdivpredicate_,
  intdivpredicate_,
  quotpredicate_,
  modpredicate_,
  rempredicate_
};

enum class cmpPredicates : std::uint8_t {
  eqpredicate_ = 1,
  nepredicate_,
  ltpredicate_,
  lepredicate_,
  gtpredicate_,
  gepredicate_,
  mustunifypredicate_
};

// lt, eq, gt: ordered; noteq: known to differ without an order; nocomparable: unknown now.
enum class eqResult : std::uint8_t { lt = 1, eq, gt, noteq, nocomparable };

} // namespace cvx::compiler::specialPredicates
