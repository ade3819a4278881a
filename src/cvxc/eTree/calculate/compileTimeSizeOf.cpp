// sizeof of a calculated term: the size in bytes of a literal's value in memory (a string with
// its terminating zero, a binary with its size word), of a predicate value (two words for the
// language's own calling convention), or of a named constant's calculated value; always an
// unsigned integral constant.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/calculate/calculateServices.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::specialPredicates {

using namespace eTree;

namespace {

// The cast keeps the 64 bits as they are, and the false flag makes them read as unsigned.
sp_result sizeResult(const cursor& at, std::uint64_t size) {
  return sp_result::okvalue(
      calculate::value(_mk_IntegralConstant(at, {static_cast<std::int64_t>(size), false})));
}

sp_result sizeOfPredicateValue(const cursor& at, const eMemberDeclaration* predicate) {
  const std::uint32_t address = calculate::services().addressSizeInBytes();
  const auto convention = calculate::services().predicateCallingConvention(predicate);
  // With 8-byte addresses a cc_ravave predicate takes 16 bytes and one of another convention takes
  // 8.
  return sizeResult(at, convention == eCallingConvention::cc_ravave ? 2 * address : address);
}

// Serves named terms and predicate literals alike. An unresolved name, or a member that is not a
// predicate, constructor or constant, gives novalue instead of an error.
sp_result sizeOfSelector(const eSelector* selector) {
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (!member) return sp_result::novalue();
  if (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member))
    return sizeOfPredicateValue(selector->info->_getCursor(), member);
  if (is<eMemberDeclaration::constant>(member)) {
    const auto stored = static_cast<const eConstantInfo*>(member->info)->_tryGetValue();
    // Calls back into _calcSizeOf_eTerm, so a constant whose value is itself a named term is
    // followed to what that name stands for. A constant without a calculated value has no size
    // yet.
    if (stored && calculate::isValue(*stored)) return _calcSizeOf_eTerm(stored->term);
  }
  return sp_result::novalue();
}

// Counts up to the first zero unit, not the whole literal: a text of a, b, zero, c counts as 2.
std::uint64_t textUnits(eText text) {
  const std::size_t zero = text.find(u'\0');
  return zero == eText::npos ? text.size() : zero;
}

} // namespace

sp_result _calcSizeOf_eTerm(const eTerm* term) {
  if (is<eTerm::namedterm>(term)) return sizeOfSelector(as<eTerm::namedterm>(term).selector);
  if (!is<eTerm::constant>(term)) return sp_result::novalue();
  const auto& c = as<eTerm::constant>(term);
  const cursor at = c.info->_getCursor();
  switch (static_cast<eLiteral::Kind>(c.literal->kind)) {
  case eLiteral::Kind::predicate:
    return sizeOfSelector(as<eLiteral::predicate>(c.literal).selector);
  case eLiteral::Kind::integral: {
    const eTypeExpression* type = c.info->_tryGetType();
    // An integral literal that has no type yet is taken as 4 bytes.
    return sizeResult(at, type ? calculate::services().typeSizeInMemory(type) : 4);
  }
  case eLiteral::Kind::float_:
    return sizeResult(at, 8);
  case eLiteral::Kind::character:
    return sizeResult(at, 2);
  case eLiteral::Kind::string:
    // Two bytes a unit, plus one unit for the terminating zero: "abc" gives 2 * (3 + 1) = 8, and
    // an empty string gives 2.
    return sizeResult(at, 2 * (textUnits(as<eLiteral::string>(c.literal).value) + 1));
  case eLiteral::Kind::binary:
    // Widened to 64 bits before the addition, so the sum is not formed in a narrower type. An
    // empty binary gives 4.
    return sizeResult(at, std::uint64_t{as<eLiteral::binary>(c.literal).bytes.size()} + 4);
  case eLiteral::Kind::nativebinary:
    return sizeResult(at, std::uint64_t{as<eLiteral::nativebinary>(c.literal).value.size} + 4);
  }
  return sp_result::novalue();
}

} // namespace cvx::compiler::specialPredicates
