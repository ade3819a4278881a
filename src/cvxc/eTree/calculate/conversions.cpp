// Conversions of calculated constants: an integral value is reinterpreted in the bit size of an
// integer or unsigned target (reduced modulo 2^b, as the unchecked conversion does at run time),
// becomes a real for a real target (rounded to a 4-byte float for a 4-byte target), and a real
// stays a real; everything else stays a conversion term. A checked conversion also has its
// literal range-tested, and the bounds of integral domains of a bit size are given here.
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <cmath>

namespace cvx::compiler::calculate {

using namespace eTree;
using Props = eDomainInfo::numericProperties;
namespace ints = compileTimeIntSupport;

namespace {

constexpr double real32Limit = 3.4e38;

termValue unfolded(eConversionInfo& info, const eTypeExpression* type, const eTerm* operand) {
  return value(mkTerm::conversionoperation(&info, type, operand));
}

termValue uncheckedConvert(eConversionInfo& info, const eTypeExpression* type, const eTerm* operand) {
  if (!is<eTerm::constant>(operand)) return unfolded(info, type, operand);
  const auto& c = as<eTerm::constant>(operand);
  const auto p = services().tryGetNumericTypeProperties(type);
  if (is<eLiteral::integral>(c.literal)) {
    const auto& x = as<eLiteral::integral>(c.literal).value;
    if (p && p->properties.kind == Props::Kind::integralproperties) {
      if (auto y = _uncheckConvert(p->unifyKind, p->properties.bitSize, services().getTypeKind(type), x))
        return value(mkTerm::constant(c.info, mkLiteral::integral(*y)));
      return unfolded(info, type, operand);
    }
    if (p && p->properties.kind == Props::Kind::floatproperties) {
      double r = ints::_compilerIntEx2Float(x);
      if (p->properties.sizeInBytes != 8) r = static_cast<double>(static_cast<float>(r));
      return value(mkTerm::constant(c.info, mkLiteral::float_(r)));
    }
    return unfolded(info, type, operand);
  }
  if (is<eLiteral::float_>(c.literal) && p && p->properties.kind == Props::Kind::floatproperties) {
    const double r = as<eLiteral::float_>(c.literal).value;
    if (p->properties.sizeInBytes == 8) return value(operand);
    if (!(r >= -real32Limit && r <= real32Limit)) return unfolded(info, type, operand);
    const double rounded = static_cast<double>(static_cast<float>(r));
    if (rounded == r) return value(operand);
    return value(mkTerm::constant(c.info, mkLiteral::float_(rounded)));
  }
  return unfolded(info, type, operand);
}

void retypeFoldedLiteral(eTermInfo& literalInfo, const eTypeExpression* type) {
  literalInfo.convertedValueKindOpt(conversionKind::ck_unchecked);
  if (!literalInfo._tryGetType()) return;
  literalInfo.resetType(type);
  const eTypeExpression* context = literalInfo._tryGetContextType();
  if (!context) return;
  const bool boxedContext = is<eTypeExpression::boxtype>(eTools::_getEffectiveType(context));
  if (boxedContext && !is<eTypeExpression::boxtype>(type))
    literalInfo.resetContextType(mkTypeExpression::boxtype(type));
  else
    literalInfo.resetContextType(type);
}

// The folded literal with the conversion's type, in information of its own: the operand's
// information may be shared by every use of a named or built-in constant, which keeps its type
// (a built-in constant's lives for the whole run).
termValue retypedFoldedLiteral(const eTerm* folded, const eTypeExpression* type) {
  const auto& literal = as<eTerm::constant>(folded);
  eTermInfo* own = eTermInfo::_new_info(*literal.info);
  retypeFoldedLiteral(*own, type);
  return value(mkTerm::constant(own, literal.literal));
}

} // namespace

compileTimeInt _getHighestValue_byBitSize(unifyOperationKind kind, std::uint32_t b, bool signedRange) {
  const bool isSignedKind = kind == unifyOperationKind::unifyas_signed;
  if (isSignedKind && b == 1 && signedRange) return 1;
  if (b == 64) return kind == unifyOperationKind::unifyas_unsigned ? -1 : INT64_MAX;
  if (signedRange && isSignedKind) return (compileTimeInt{1} << (b - 1)) - 1;
  return static_cast<compileTimeInt>((std::uint64_t{1} << b) - 1);
}

compileTimeInt _getLowestValue_byBitSize(unifyOperationKind kind, std::uint32_t b) {
  if (kind == unifyOperationKind::unifyas_signed && b == 1) return 0;
  if (kind == unifyOperationKind::unifyas_unsigned) return 0;
  if (b == 64) return INT64_MIN;
  return -(compileTimeInt{1} << (b - 1));
}

std::optional<compileTimeInt_ex> _uncheckConvert(unifyOperationKind, std::uint32_t b, typeKind target,
                                                 const compileTimeInt_ex& x) {
  if (b < 1 || b > 64) return std::nullopt;
  if (target != typeKind::unsignedkind && target != typeKind::integerkind) return std::nullopt;
  const __int128 modulus = static_cast<__int128>(1) << b;
  const __int128 exact = ints::_toExact(x);
  __int128 reduced = exact % modulus;
  if (reduced < 0) reduced += modulus;
  if (target == typeKind::integerkind && b > 1 && reduced >= modulus / 2) reduced -= modulus;
  if (reduced == exact) return x; // within the target's range: unchanged, flag too
  return ints::_fromExact(reduced);
}

termValue _calculateConversionOperation(eConversionInfo& info, const eTypeExpression* type,
                                        const eTerm* operand) {
  switch (info.getConversionKind()) {
  case conversionKind::ck_try:
    return nocalculate(mkTerm::conversionoperation(&info, type, operand));
  case conversionKind::ck_unchecked: {
    const termValue r = uncheckedConvert(info, type, operand);
    if (isValue(r) && is<eTerm::constant>(r.term)) return retypedFoldedLiteral(r.term, type);
    return r;
  }
  case conversionKind::ck_checked: {
    const termValue r = uncheckedConvert(info, type, operand);
    if (isValue(r) && is<eTerm::constant>(operand))
      services().checkLiteralIsInRange(info._getCursor(), type, as<eTerm::constant>(operand).literal);
    return r;
  }
  }
  messageMgr::internalError2(info._getCursor(),
                             classInfo() + u"::calculateConversionOperation: unexpected convert type");
}

} // namespace cvx::compiler::calculate
