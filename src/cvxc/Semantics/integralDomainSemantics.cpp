// Integral domains: the bounds and the bit size are calculated, the unification kind follows from
// the signs of the bounds, and the range is checked against the bit size (c210) or the base
// domain (c208, c215); the result is stored as the domain's numeric properties and its type is
// rewritten with both bounds and the bit size as constants. A chain of base domains is computed
// from its root outwards on an explicit list, whichever domain is asked for first.
#include "cvxc/Semantics/realDomainSemantics.h"
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace cvx::compiler::semanticCalculate {

using namespace eTree;
using basicTypes::compileTimeInt_ex;
using basicTypes::unifyOperationKind;
using bound = std::optional<compileTimeInt_ex>;

namespace {

// Applies to a domain with no base that declares no usable size; a domain with a base takes the
// base's size.
constexpr std::uint32_t defaultBitSize = 32;
// The upper limit calculateBitSize accepts, and the limit its message names.
constexpr std::uint32_t maxBitSize = 64;

std::u16string text(const compileTimeInt_ex& value) {
  return compileTimeIntSupport::_compilerInt2String_ex(value);
}
std::u16string text(std::uint32_t value) {
  return text(compileTimeInt_ex{value, false});
}

// The mark says that the bits are to be read as a negative number. Under the unsigned kind it
// stays false even when the top bit is set, so a large 64-bit value is not taken for a negative
// one.
compileTimeInt_ex marked(std::int64_t value, unifyOperationKind kind) {
  return {value, kind == unifyOperationKind::unifyas_signed && value < 0};
}

// The range of N bits under a kind; each end marked signed exactly when it is negative.
std::pair<compileTimeInt_ex, compileTimeInt_ex> bitsizeBounds(unifyOperationKind kind, std::uint32_t bits) {
  const bool isSigned = kind == unifyOperationKind::unifyas_signed;
  const compileTimeInt_ex low = marked(calculate::_getLowestValue_byBitSize(kind, bits), kind);
  compileTimeInt_ex high = marked(calculate::_getHighestValue_byBitSize(kind, bits, true), kind);
  if (!isSigned) high.isSigned = false;
  return {low, high};
}

// The kind has to be passed along because the same 64 bits sort differently as signed and as
// unsigned values.
bool less(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return compileTimeIntSupport::isLess_ex(kind, a, b);
}
bool greater(unifyOperationKind kind, const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  return compileTimeIntSupport::isGreater_ex(kind, a, b);
}

// Zero counts as unsigned, so a range starting at 0 does not become signed through its lower
// bound.
unifyOperationKind kindOf(const compileTimeInt_ex& value) {
  return compileTimeIntSupport::isPositiveOrNull_ex(value) ? unifyOperationKind::unifyas_unsigned
                                                           : unifyOperationKind::unifyas_signed;
}

// No lower bound: signed. Otherwise signed when either bound is negative.
unifyOperationKind kindOfRange(const bound& low, const bound& high) {
  // A range open downwards may reach below zero: one with only an upper bound of 10 is signed,
  // while one with only a lower bound of 0 is unsigned.
  if (!low) return unifyOperationKind::unifyas_signed;
  if (kindOf(*low) == unifyOperationKind::unifyas_signed) return unifyOperationKind::unifyas_signed;
  // With a lower bound of 0 and an upper bound of -1 the kind becomes signed, so the later test
  // for a lower bound above the upper one compares 0 with -1 as signed numbers.
  if (high && kindOf(*high) == unifyOperationKind::unifyas_signed) return unifyOperationKind::unifyas_signed;
  return unifyOperationKind::unifyas_unsigned;
}

// A bound: absent (noterm), or the integral constant it calculates to; c203 or c202 otherwise.
bound calculateIntegralBound(const eTerm* term) {
  const basicTypes::cursor at = eTools::_getCursor_eTerm(term);
  const calculate::termValue value = calculate::_calculateTerm(term);
  const eLiteral* literal = nullptr;
  switch (value.kind) {
  case calculate::termValue::Kind::value:
    if (is<eTerm::constant>(value.term))
      literal = as<eTerm::constant>(value.term).literal;
    else
      messageMgr::errorAndContinue(at, message::notnumericexpression());
    break;
  case calculate::termValue::Kind::nocalculate:
    // A term left out is no fault: it gives no message and an empty bound.
    if (!is<eTerm::noterm>(value.term)) messageMgr::errorAndContinue(at, message::notnumericexpression());
    break;
  default:
    break;
  }
  // An absent bound and a faulty one both end as an empty bound, so after an error the callers go
  // on as if the bound had not been written.
  if (!literal) return std::nullopt;
  if (is<eLiteral::integral>(literal)) return as<eLiteral::integral>(literal).value;
  messageMgr::errorAndContinue(at, message::notintegralexpression());
  return std::nullopt;
}

std::optional<std::uint32_t> calculateBitSize(const eTerm* term) {
  // Tested before calculating, so that a size left out is not reported as a missing constant.
  if (is<eTerm::noterm>(term)) return std::nullopt;
  const basicTypes::cursor at = eTools::_getCursor_eTerm(term);
  const calculate::termValue value = calculate::_calculateTerm(term);
  // Gives up without a message of its own, unlike the other failures below.
  if (value.kind == calculate::termValue::Kind::fatalerror) return std::nullopt;
  if (value.kind != calculate::termValue::Kind::value) {
    messageMgr::errorAndContinue(at, message::noconstantexpression());
    return std::nullopt;
  }
  if (!is<eTerm::constant>(value.term) || !is<eLiteral::integral>(as<eTerm::constant>(value.term).literal)) {
    messageMgr::errorAndContinue(at, message::notintegralexpression());
    return std::nullopt;
  }
  const compileTimeInt_ex bits = as<eLiteral::integral>(as<eTerm::constant>(value.term).literal).value;
  // The range is tested on the 64-bit value before it is narrowed: 1 and 64 pass, 0 and 65 are
  // reported, and a huge value cannot turn into a small size through the cast.
  if (bits.value >= 1 && bits.value <= static_cast<std::int64_t>(maxBitSize))
    return static_cast<std::uint32_t>(bits.value);
  messageMgr::errorAndContinue(at, message::invalidsize(text(bits), text(maxBitSize)));
  return std::nullopt;
}

// What the declaration itself says, before defaults or a base fill the gaps. An empty member was
// not written or was faulty; `kind` has no initial value and must be set before use.
struct ownProperties {
  bound low, high;
  std::optional<std::uint32_t> bits;
  unifyOperationKind kind;
};

// Only reports: the bounds are neither cut nor replaced, and the callers go on to store them.
void reportOutOfRangeBySize(const eDomainInfo& domain, const ownProperties& own, unifyOperationKind kind,
                            std::uint32_t bits) {
  const auto [low, high] = bitsizeBounds(kind, bits);
  // A bound left open cannot be out of range. With 8 unsigned bits a declared upper bound of 300
  // is above 255 and is reported; the message shows the size's own limit for an open bound.
  const bool out = (own.low && less(kind, *own.low, low)) || (own.high && greater(kind, *own.high, high));
  if (!out) return;
  messageMgr::errorAndContinue(
      domain._getCursor(),
      message::outofrangebysize(text(own.low.value_or(low)), text(own.high.value_or(high)), text(bits)));
}

// Stores the properties and rewrites the type with the final bounds and bit size as constants.
void setNumericProperties(eDomainInfo& domain, const compileTimeInt_ex& low, const compileTimeInt_ex& high,
                          std::uint32_t bits) {
  eDomainInfo::numericProperties properties{};
  properties.kind = eDomainInfo::numericProperties::Kind::integralproperties;
  properties.integralMin = low;
  properties.integralMax = high;
  properties.bitSize = bits;
  domain.setNumericProperties(properties);
  const eTypeExpression* type = domain._getType();
  if (!is<eTypeExpression::integraltype>(type))
    messageMgr::internalError(domain._getCursor(), u"Unexpected domain type (integral type expected): ",
                              eTools::_typeExpression2Message(type));
  const auto& integral = as<eTypeExpression::integraltype>(type);
  const basicTypes::cursor at = domain._getCursor();
  // The new type takes over the info and the base of the old one, so the domain can still be
  // traced to its base after the rewrite; only the range and the size are replaced.
  domain.setType(mkTypeExpression::integraltype(
      integral.info, integral.base,
      mk_eRange(eTools::_mk_IntegralConstant(at, low), eTools::_mk_IntegralConstant(at, high)),
      eTools::_mk_IntegralConstant(at, compileTimeInt_ex{bits, false})));
}

void setNumericProperties_NoBaseDom(eDomainInfo& domain, const ownProperties& own) {
  const std::uint32_t bits = own.bits.value_or(defaultBitSize);
  domain.unifyOperationKind(own.kind);
  // The size's limits serve both as the allowed range and as the values for open bounds: a lone
  // lower bound of 0 gives an unsigned 32-bit domain reaching up to 4294967295.
  const auto [low, high] = bitsizeBounds(own.kind, bits);
  reportOutOfRangeBySize(domain, own, own.kind, bits);
  setNumericProperties(domain, own.low.value_or(low), own.high.value_or(high), bits);
}

// Null when the base name was not linked to a declaration; callers must test for it.
eDomainInfo* baseDomainInfo(const eTypeName* base) {
  if (!base->info->isDeclared()) return nullptr;
  return base->info->domainInfo()->_getInfoOfBaseDomain();
}

void setNumericProperties_BaseDomain(eDomainInfo& domain, const eTypeName* baseName,
                                     const ownProperties& own) {
  eDomainInfo* base = baseDomainInfo(baseName);
  // The chain in domainSemantic computes bases first, so a base without numbers here is either
  // done without any or still in progress. In a cycle of A on B and B on A, asking for A computes
  // B first, and this call then finds A started and reports the recursion.
  if (base && !base->_tryGetNumericProperties()) domainSemantic(*base);
  const eDomainInfo::numericProperties* properties = base ? base->_tryGetNumericProperties() : nullptr;
  if (!properties && base && !base->errorFlag() && is<eTypeExpression::integraltype>(base->_getType()))
    return; // the base was left uncomputed
  if (!properties || properties->kind != eDomainInfo::numericProperties::Kind::integralproperties) {
    // A base already flagged as faulty passes its flag on without a second message. An unlinked
    // base or one that is not integral is reported below.
    if (base && base->errorFlag()) {
      domain.errorFlag(true);
      return;
    }
    messageMgr::errorAndContinue(
        baseName->info->_getCursor(),
        message::illegalparentdomain(eTools::_typeExpression2Message(mkTypeExpression::typename_(baseName))));
    return;
  }
  const unifyOperationKind baseKind = base->unifyOperationKind();
  const compileTimeInt_ex baseLow = properties->integralMin, baseHigh = properties->integralMax;
  // One signed side makes the comparison signed: against an unsigned base of 0 to 100, a lower
  // bound of -5 is compared as -5, not as a huge unsigned value, and is found to be below 0.
  const unifyOperationKind compare =
      (baseKind == unifyOperationKind::unifyas_signed || own.kind == unifyOperationKind::unifyas_signed)
          ? unifyOperationKind::unifyas_signed
          : baseKind;
  // At most one of the two bounds is reported, the lower one first.
  if (own.low && less(compare, *own.low, baseLow))
    messageMgr::errorAndContinue(domain._getCursor(),
                                 message::outofbaserange(text(*own.low), text(baseLow), text(baseHigh)));
  else if (own.high && greater(compare, *own.high, baseHigh))
    messageMgr::errorAndContinue(domain._getCursor(),
                                 message::outofbaserange(text(*own.high), text(baseLow), text(baseHigh)));
  compileTimeInt_ex low = own.low.value_or(baseLow), high = own.high.value_or(baseHigh);
  std::uint32_t bits = properties->bitSize;
  if (own.bits) {
    bits = *own.bits;
    // A derived domain may keep or reduce the size of its base, not enlarge it. After the message
    // the declared size is still used.
    if (properties->bitSize < bits)
      messageMgr::errorAndContinue(domain._getCursor(),
                                   message::invalidsize(text(bits), text(properties->bitSize)));
    const auto [sizeLow, sizeHigh] = bitsizeBounds(baseKind, bits);
    if (properties->bitSize != bits) {
      // An open lower bound makes the domain's own kind signed even over an unsigned base, so the
      // base's kind decides then. With 8 bits and only an upper bound of 200 over an unsigned
      // base, the limit is 255 and not 127, and nothing is reported.
      const unifyOperationKind sizeKind = own.kind == baseKind ? baseKind
                                          : own.low            ? kindOf(*own.low)
                                                               : baseKind;
      reportOutOfRangeBySize(domain, own, sizeKind, bits);
    }
    // Cuts inherited bounds to the smaller size: over an unsigned 16-bit base of 0 to 1000, a
    // domain that declares only 8 bits gets 0 to 255.
    if (less(baseKind, low, sizeLow)) low = sizeLow;
    if (greater(baseKind, high, sizeHigh)) high = sizeHigh;
  }
  // The clarified range only fills in what the declaration leaves open.
  setNumericProperties(domain, own.low.value_or(low), own.high.value_or(high), bits);
  // The kind comes from the base, not from the domain's own bounds: a domain of 0 to 5 over a
  // signed base stays signed.
  domain.unifyOperationKind(baseKind);
}

void processIntegralTypeDomain(eDomainInfo& domain, const eTypeExpression::integraltype& type) {
  ownProperties own;
  own.low = calculateIntegralBound(type.range->lower);
  own.high = calculateIntegralBound(type.range->upper);
  // Needs both bounds, and must come before the comparison below, which reads them under this
  // kind.
  own.kind = kindOfRange(own.low, own.high);
  own.bits = calculateBitSize(type.sizeInBits);
  // Reported without stopping, so the domain can still receive its properties and later uses find
  // numbers.
  if (own.low && own.high && greater(own.kind, *own.low, *own.high))
    messageMgr::errorAndContinue(eTools::_getCursor_eTerm(type.range->lower),
                                 message::lowergtupper(text(*own.low), text(*own.high)));
  if (type.base)
    setNumericProperties_BaseDomain(domain, type.base, own);
  else
    setNumericProperties_NoBaseDom(domain, own);
}

// The bounds, bit size and digits of numeric domains were linked with the domains, so terms that
// name constants or apply operators calculate here like literals.
void domainSemantic1(eDomainInfo& domain) {
  const eTypeExpression* type = domain._getType();
  if (is<eTypeExpression::compoundtype>(type)) {
    compoundDomainSemantic(domain);
    return;
  }
  if (is<eTypeExpression::floattype>(type)) {
    eFloatTypeInfo* info = as<eTypeExpression::floattype>(type).info;
    info->sizeInBytes(_processFloatTypeDomain(domain, type));
    return;
  }
  if (!is<eTypeExpression::integraltype>(type)) return;
  // Refers to the type as declared; processing gives the domain a new type, but base and info are
  // still read from this one.
  const auto& integral = as<eTypeExpression::integraltype>(type);
  processIntegralTypeDomain(domain, integral);
  if (!integral.base || !integral.base->info->isDeclared()) return;
  const eTypeExpression* baseType = integral.base->info->domainInfo()->_getInfoOfBaseDomain()->_getType();
  // The flag is copied from the direct base. Since bases are computed first, it travels from the
  // root through the whole chain.
  if (is<eTypeExpression::integraltype>(baseType))
    integral.info->isPlatformDependent(
        as<eTypeExpression::integraltype>(baseType).info->isPlatformDependent());
}

// The base domain of an integral domain whose semantics have not started, if any.
eDomainInfo* unstartedIntegralBase(eDomainInfo& domain) {
  const eTypeExpression* type = domain._getType();
  if (!is<eTypeExpression::integraltype>(type) || !as<eTypeExpression::integraltype>(type).base)
    return nullptr;
  eDomainInfo* base = baseDomainInfo(as<eTypeExpression::integraltype>(type).base);
  // A base already started ends the walk, which keeps a cycle from looping forever; a base already
  // done has nothing left to compute.
  if (!base || base->isSemanticStarted() || base->isSemanticDone()) return nullptr;
  return base;
}

} // namespace

void domainSemantic(eDomainInfo& domain) {
  if (domain.isSemanticDone()) return;
  if (domain.isSemanticStarted()) {
    // A compound domain may be reached again while it is being processed, so this is not an error
    // for it; other domains get the recursion message.
    if (is<eTypeExpression::compoundtype>(domain._getType())) return;
    domain.errorAndContinue(domain._getCursor(),
                            message::recursivedeclaration(std::u16string(domain.originalName())));
    return;
  }
  // The chain of integral bases not yet started, each marked started in the order a recursive
  // descent would reach it, then computed from the root outwards.
  std::vector<eDomainInfo*> chain{&domain};
  // Marked before the walk, so that a cycle leading back to this domain stops here.
  domain.isSemanticStarted(true);
  while (eDomainInfo* base = unstartedIntegralBase(*chain.back())) {
    base->isSemanticStarted(true);
    chain.push_back(base);
  }
  // For C based on B based on A, asking for C builds the chain C, B, A and computes A, B, C. Each
  // step finds its base finished, so a long chain does not deepen the call stack.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Done is set only after this returns: until then a request for the same domain counts as
    // recursion.
    domainSemantic1(**it);
    (*it)->isSemanticDone(true);
  }
}

} // namespace cvx::compiler::semanticCalculate
