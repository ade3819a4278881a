// The format-string check of one call (see formatStringCall.h).
#include "cvxc/eTree/attribute/formatStringCall.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <vector>

namespace cvx::compiler::eTree::formatString {
namespace {

// The information of a value term, which holds its type; null for terms that have no value.
const eTermInfo* valueInfo(const eTerm* term) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::constant:
    return as<eTerm::constant>(term).info;
  case K::namedterm:
    return as<eTerm::namedterm>(term).info;
  case K::objectselectorapplication:
    return as<eTerm::objectselectorapplication>(term).info;
  case K::termapplication:
    return as<eTerm::termapplication>(term).info;
  case K::location:
    return as<eTerm::location>(term).info;
  case K::conversionoperation:
    return as<eTerm::conversionoperation>(term).info;
  case K::box:
    return as<eTerm::box>(term).info;
  case K::unbox:
    return as<eTerm::unbox>(term).info;
  // A term kind that ends here yields no run-time kind, so acceptedLetters returns an empty set
  // and a known conversion letter for such a value is warned about.
  default:
    return nullptr;
  }
}

// A bound counts as negative only when it is an integral literal; any other term answers false,
// and kindOfType then picks an unsigned kind.
bool isNegativeBound(const eTerm* bound) {
  if (!is<eTerm::constant>(bound) || !is<eLiteral::integral>(as<eTerm::constant>(bound).literal))
    return false;
  const auto value = as<eLiteral::integral>(as<eTerm::constant>(bound).literal).value;
  // The sign flag is tested first because an unsigned value of 2^63 and above would also read
  // negative in the value field.
  return value.isSigned && value.value < 0;
}

std::optional<TypeKind> kindOfType(const eTypeExpression* type) {
  const eTypeExpression* t = eTypeTools::_definingType(type);
  switch (static_cast<eTypeExpression::Kind>(t->kind)) {
  case eTypeExpression::Kind::builtintype:
    return static_cast<TypeKind>(as<eTypeExpression::builtintype>(t).attributes->runtimeKind);
  case eTypeExpression::Kind::integraltype: {
    const auto& integral = as<eTypeExpression::integraltype>(t);
    // Without either bound the type is signed. Otherwise only a negative literal as lower bound
    // makes it signed: -5 to 5 is signed, 0 to 10 unsigned, and so is a range that has only an
    // upper bound.
    const bool noRange = is<eTerm::noterm>(integral.range->lower) && is<eTerm::noterm>(integral.range->upper);
    const bool isSigned = noRange || isNegativeBound(integral.range->lower);
    bool wide = false;
    // A size that is not an integral literal leaves the type in the 32-bit kinds. 32 bits is still
    // narrow, 33 or 64 is wide. The choice does not alter the warnings, since acceptedLetters
    // gives the four integral kinds the same letters.
    if (is<eTerm::constant>(integral.sizeInBits) &&
        is<eLiteral::integral>(as<eTerm::constant>(integral.sizeInBits).literal))
      wide = as<eLiteral::integral>(as<eTerm::constant>(integral.sizeInBits).literal).value.value > 32;
    if (wide) return isSigned ? TypeKind::signed64IntegralType : TypeKind::unsigned64IntegralType;
    return isSigned ? TypeKind::signedIntegralType : TypeKind::unsignedIntegralType;
  }
  case eTypeExpression::Kind::floattype:
    return TypeKind::floatType;
  case eTypeExpression::Kind::arrowtype: {
    // Each convention other than cc_ravave falls into othersArrowType; acceptedLetters answers "P"
    // for both kinds.
    const auto convention = as<eTypeExpression::arrowtype>(t).info->_tryGetCallingConvention();
    return convention == eCallingConvention::cc_ravave ? TypeKind::ravaveArrowType
                                                       : TypeKind::othersArrowType;
  }
  case eTypeExpression::Kind::compoundtype:
    return TypeKind::compoundType;
  default:
    return std::nullopt;
  }
}

class tree final : public callQueries {
public:
  std::optional<TypeKind> runtimeKindOf(const eTerm* term) const override {
    const eTermInfo* info = valueInfo(term);
    // Two steps can fail, a term without information and information without a type; both give no
    // kind instead of a null passed to kindOfType.
    const eTypeExpression* type = info ? info->_tryGetType() : nullptr;
    return type ? kindOfType(type) : std::nullopt;
  }
  basicTypes::cursor cursorOf(const eTerm* term) const override { return eTools::_getCursor_eTerm(term); }
};

bool isPassedOnEllipsis(const eTerm* term) {
  return is<eTerm::location>(term) && is<eLocation::ellipsis>(as<eTerm::location>(term).where);
}

} // namespace

const callQueries& treeQueries() {
  // The static object is made at the first call and lives until the process ends, so the reference
  // that checkCall takes as its default argument stays valid.
  static const tree queries;
  return queries;
}

void checkCall(std::int32_t formatArgument, const eTypeExpression* calledType, eList<eTerm> arguments,
               const callQueries& queries) {
  const eTypeExpression* type = eTools::_getEffectiveType(calledType);
  // The position counts from 1, so 0 must be refused before the subtraction below, where it would
  // wrap round to a huge index. The upper limit covers calls with too few arguments.
  if (!is<eTypeExpression::arrowtype>(type) || formatArgument < 1 ||
      static_cast<std::uint32_t>(formatArgument) > arguments.size())
    return;
  const eTerm* format = arguments[static_cast<std::uint32_t>(formatArgument) - 1];
  if (!is<eTerm::constant>(format) || !is<eLiteral::string>(as<eTerm::constant>(format).literal)) return;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  std::vector<trailingTerm> trailing;
  // Without an ellipsis in the called type the list stays empty, and checkAll then reports a count
  // mismatch as soon as the format holds a conversion.
  if (is<eEllipsisType::ellipsis>(arrow.ellipsis)) {
    // Terms past the declared arguments are the trailing ones: with one fixed argument and three
    // call terms, terms 1 and 2 (from 0) are collected. If the call has no more terms than fixed
    // arguments, the loop does not run.
    const std::uint32_t fixed = arrow.arguments->_getListOrEmpty().size();
    for (std::uint32_t i = fixed; i < arguments.size(); ++i)
      trailing.push_back({queries.runtimeKindOf(arguments[i]), queries.cursorOf(arguments[i]),
                          isPassedOnEllipsis(arguments[i])});
  }
  const auto convention = arrow.info->_tryGetCallingConvention();
  // The layout decides how many terms a conversion uses up: "%d" needs one trailing term for these
  // two conventions, and otherwise two, of which the second is the value.
  const bool bare = convention == eCallingConvention::cc_c || convention == eCallingConvention::cc_nocall;
  checkAll(queries.cursorOf(format), as<eLiteral::string>(as<eTerm::constant>(format).literal).value,
           trailing, bare ? trailingLayout::bare : trailingLayout::pairedWithTypeLibrary);
}

} // namespace cvx::compiler::eTree::formatString
