// Real domains: the built-in 32-bit real is taken as declared; any other real domain gets its
// bounds (the given ones, the base's or the widest finite reals), its digits (1 to 16; 16 when
// missing or unusable) and its size (8, or the base's), with c201, c208, c212, c216, c294 and c206
// where the declaration asks for what cannot be.
#include "cvxc/Semantics/realDomainSemantics.h"

#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <limits>
#include <optional>

namespace cvx::compiler::semanticCalculate {

using namespace eTree;
using basicTypes::compileTimeInt_ex;

namespace {

// The same limit is the largest count accepted and the value used when no usable count is given.
// The text u"16" in the messages of calculateDigits repeats it by hand and has to change with it.
constexpr std::uint32_t maxDigits = 16;
constexpr std::uint32_t defaultSize = 8;

std::u16string text(double value) {
  return eTools::_compileTimeFloat2Message(value);
}

// Gives no value when the bound is missing or unusable, and the callers fill the gap with the
// base's bound or the widest finite real. A missing bound passes without a message, while a result
// that is not a number is reported at the cursor taken before the calculation.
std::optional<double> calculateFloatBound(const eTerm* term) {
  const basicTypes::cursor at = eTools::_getCursor_eTerm(term);
  const calculate::termValue value = calculate::_calculateTerm(term);
  const eLiteral* literal = nullptr;
  if (value.kind == calculate::termValue::Kind::value) {
    if (is<eTerm::constant>(value.term))
      literal = as<eTerm::constant>(value.term).literal;
    else
      messageMgr::errorAndContinue(at, message::notnumericexpression());
  } else if (value.kind == calculate::termValue::Kind::nocalculate && !is<eTerm::noterm>(value.term)) {
    messageMgr::errorAndContinue(at, message::notnumericexpression());
  }
  if (!literal) return std::nullopt;
  if (is<eLiteral::float_>(literal)) return as<eLiteral::float_>(literal).value;
  // An integer is accepted as a bound and converted, so 0 becomes 0.0.
  if (is<eLiteral::integral>(literal))
    return compileTimeIntSupport::_compilerInt2Float(as<eLiteral::integral>(literal).value.value);
  messageMgr::errorAndContinue(at, message::notnumericexpression());
  return std::nullopt;
}

// The result lies between 1 and 16 whatever the term holds, so the callers need no failure path. A
// written 7 gives 7, 20 gives 16 with a warning, and -3 gives 16 with an error.
std::uint32_t calculateDigits(const eTerm* term) {
  if (is<eTerm::noterm>(term)) return maxDigits;
  const basicTypes::cursor at = eTools::_getCursor_eTerm(term);
  const calculate::termValue value = calculate::_calculateTerm_withReport(term);
  if (value.kind != calculate::termValue::Kind::value || is<eTerm::noterm>(value.term)) return maxDigits;
  if (!is<eTerm::constant>(value.term) || !is<eLiteral::integral>(as<eTerm::constant>(value.term).literal)) {
    messageMgr::errorAndContinue(at, message::notintegralexpression());
    return maxDigits;
  }
  const compileTimeInt_ex digits = as<eLiteral::integral>(as<eTerm::constant>(value.term).literal).value;
  const std::u16string written = compileTimeIntSupport::_compilerInt2String_ex(digits);
  // An unsigned count that shows up as negative is too large for the signed field. It must be
  // caught before the range tests below, which would take it for a negative count.
  if (!digits.isSigned && digits.value < 0) {
    messageMgr::warning(at, message::toohighdigits(written, u"16"));
    return maxDigits;
  }
  if (digits.value >= 1 && digits.value <= static_cast<std::int64_t>(maxDigits))
    return static_cast<std::uint32_t>(digits.value);
  if (digits.value > static_cast<std::int64_t>(maxDigits))
    messageMgr::warning(at, message::toohighdigits(written, u"16"));
  else if (digits.value < 0)
    messageMgr::errorAndContinue(at, message::illegaldigits(written));
  return maxDigits; // 0 gives 16 without a message
}

void checkLowerGTUpper(const eDomainInfo& domain, double low, double high) {
  // The negated form also reports a NaN on either side, since any comparison with NaN is false.
  // Equal bounds pass, so 1.0 to 1.0 is accepted.
  if (!(high >= low))
    messageMgr::errorAndContinue(domain._getCursor(), message::lowergtupper(text(low), text(high)));
}

// Records the result in two places that must agree: the numeric properties, which domains derived
// from this one are checked against, and the type, rewritten with both bounds and the digits as
// constants. The type keeps its info and its base.
void store(eDomainInfo& domain, const eTypeExpression::floattype& type, double low, double high,
           std::uint32_t digits, std::uint32_t size) {
  eDomainInfo::numericProperties properties{};
  properties.kind = eDomainInfo::numericProperties::Kind::floatproperties;
  properties.floatMin = low;
  properties.floatMax = high;
  properties.digits = digits;
  properties.sizeInBytes = size;
  domain.setNumericProperties(properties);
  const basicTypes::cursor at = domain._getCursor();
  domain.setType(
      mkTypeExpression::floattype(type.info, type.base,
                                  mk_eRange(mkTerm::constant(eTermInfo::_new(at), mkLiteral::float_(low)),
                                            mkTerm::constant(eTermInfo::_new(at), mkLiteral::float_(high))),
                                  eTools::_mk_IntegralConstant(at, compileTimeInt_ex{digits, false})));
}

// The built-in 32-bit real keeps its declaration and gets its properties from it.
bool tryProcessBuiltinReal32Type(eDomainInfo& domain, const eTypeExpression::floattype& type) {
  const eMemberDeclaration* real32 = builtIn::embeddedScopesBuilder::declarations().real32Declaration;
  // The domain is recognised by the identity of its info object, not by its name. Every return of
  // false comes before the first change to the domain, so the general path can start afresh.
  if (!real32 || real32->info != &domain || type.base) return false;
  const auto floatOf = [](const eTerm* term) -> std::optional<double> {
    if (!is<eTerm::constant>(term) || !is<eLiteral::float_>(as<eTerm::constant>(term).literal))
      return std::nullopt;
    return as<eLiteral::float_>(as<eTerm::constant>(term).literal).value;
  };
  const std::optional<double> low = floatOf(type.range->lower), high = floatOf(type.range->upper);
  // The declaration is read as written, with no calculation. Anything but constants of the right
  // kinds goes the general way, where the size would become 8.
  if (!low || !high || !is<eTerm::constant>(type.digits) ||
      !is<eLiteral::integral>(as<eTerm::constant>(type.digits).literal))
    return false;
  eDomainInfo::numericProperties properties{};
  properties.kind = eDomainInfo::numericProperties::Kind::floatproperties;
  properties.floatMin = *low;
  properties.floatMax = *high;
  properties.digits = compileTimeIntSupport::_compilerInt2UInt32(
      as<eLiteral::integral>(as<eTerm::constant>(type.digits).literal).value.value);
  properties.sizeInBytes = 4;
  domain.setNumericProperties(properties);
  domain.unifyOperationKind(basicTypes::unifyOperationKind::unifyas_real);
  return true;
}

std::uint32_t withoutBase(eDomainInfo& domain, const eTypeExpression::floattype& type,
                          std::optional<double> low, std::optional<double> high) {
  // lowest() is the most negative finite double; min() would be the smallest positive normal one
  // and shut out zero and the negative reals.
  const double lowest = low.value_or(std::numeric_limits<double>::lowest());
  const double highest = high.value_or(std::numeric_limits<double>::max());
  checkLowerGTUpper(domain, lowest, highest);
  store(domain, type, lowest, highest, calculateDigits(type.digits), defaultSize);
  return defaultSize;
}

} // namespace

std::uint32_t _processFloatTypeDomain(eDomainInfo& domain, const eTypeExpression* typeExpression) {
  const auto& type = as<eTypeExpression::floattype>(typeExpression);
  // This comes first because the general path would give the built-in domain 8 bytes and rewrite
  // its type.
  if (tryProcessBuiltinReal32Type(domain, type)) return 4;
  // Both bounds are calculated before the base is looked at, so faults in them are reported even
  // when the function returns early.
  const std::optional<double> low = calculateFloatBound(type.range->lower);
  const std::optional<double> high = calculateFloatBound(type.range->upper);
  std::uint32_t size = defaultSize;
  // A base name that is not bound to a declared domain leaves base null, and the domain is then
  // handled as one without a base.
  eDomainInfo* base = nullptr;
  if (type.base && type.base->info->isDeclared())
    base = type.base->info->domainInfo()->_getInfoOfBaseDomain();
  // The base may not have been processed yet, and its bounds, digits and size are needed below.
  // The properties are fetched again afterwards, because the call may still have left none.
  if (base && !base->_tryGetNumericProperties()) domainSemantic(*base);
  const eDomainInfo::numericProperties* properties = base ? base->_tryGetNumericProperties() : nullptr;
  if (base && (!properties || properties->kind != eDomainInfo::numericProperties::Kind::floatproperties)) {
    // A real base with neither properties nor an error gives nothing to check against. The domain
    // then gets its operation kind and the default size, but no numeric properties, and its type
    // is not rewritten.
    if (!properties && !base->errorFlag() && is<eTypeExpression::floattype>(base->_getType())) {
      domain.unifyOperationKind(basicTypes::unifyOperationKind::unifyas_real);
      return size; // the base was left uncomputed
    }
    // A base with its error flag set is not reported again. In both cases the domain goes on as if
    // it had no base.
    if (!base->errorFlag()) {
      messageMgr::errorAndContinue(eTools::_getCursor_eTypeExpression(mkTypeExpression::typename_(type.base)),
                                   message::illegalparentdomain(std::u16string(base->originalName())));
      messageMgr::seeAlso(base->_getCursor());
    }
    properties = nullptr;
  }
  if (!properties) {
    size = withoutBase(domain, type, low, high);
  } else {
    const std::uint32_t digits = calculateDigits(type.digits);
    if (digits > properties->digits)
      messageMgr::errorAndContinue(eTools::_getCursor_eTerm(type.digits),
                                   message::invaliddigitsbyparent(digits, properties->digits));
    // A bound left out is inherited. With a base of 0.0 to 100.0 and just a lower bound of 200.0,
    // the pair is 200.0 and 100.0, which the order check reports; the tests against the base look
    // at written bounds alone and would let it pass.
    const double lowest = low.value_or(properties->floatMin), highest = high.value_or(properties->floatMax);
    checkLowerGTUpper(domain, lowest, highest);
    // At most one of the two bounds is reported: with a base of 0.0 to 100.0, the bounds -5.0 and
    // 300.0 give the message for -5.0 alone.
    if (low && *low < properties->floatMin)
      messageMgr::errorAndContinue(
          domain._getCursor(),
          message::outofbaserange(text(*low), text(properties->floatMin), text(properties->floatMax)));
    else if (high && *high > properties->floatMax)
      messageMgr::errorAndContinue(
          domain._getCursor(),
          message::outofbaserange(text(*high), text(properties->floatMin), text(properties->floatMax)));
    // The size follows the base, so a domain over the built-in 32-bit real takes 4 bytes, not 8.
    size = properties->sizeInBytes;
    store(domain, type, lowest, highest, digits, size);
  }
  domain.unifyOperationKind(basicTypes::unifyOperationKind::unifyas_real);
  return size;
}

} // namespace cvx::compiler::semanticCalculate
