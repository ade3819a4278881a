// The constants of `_builtIn`, from one table: the two internal native constants that `null`,
// `nullHandle` and `invalidHandle` convert, the target's platform, the date and time of this
// build of the scope, and the compiler's own stamps and version.
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/builtIn/builtInGroups.h"
#include "cvxc/eTree/Scope/builtIn/builtInStamps.h"
#include "cvxc/eTree/calculate/termValues.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::eTree::builtIn::groups {
namespace {

using namespace construction;

enum class valueKind : std::uint8_t {
  zero,
  negativeOne,
  maxFloatDigits,
  platformBits,
  platformName,
  compilationDate,
  compilationTime,
  compilerBuildDate,
  compilerVersion,
  nullPointer,
  nullHandle,
  invalidHandle
};

struct constantRow {
  std::u16string_view key, display, typeKey, typeDisplay;
  valueKind value;
  bool isInternal;
};

constexpr constantRow constants[] = {
    {u"$zero", u"$zero", u"unsignednative", u"unsignedNative", valueKind::zero, true},
    {u"$negative_one", u"$negative_one", u"integernative", u"integerNative", valueKind::negativeOne, true},
    {u"maxfloatdigits", u"maxFloatDigits", u"$integerUnsignedLiteral", u"integer", valueKind::maxFloatDigits,
     false},
    {u"platform_bits", u"platform_bits", u"$integerUnsignedLiteral", u"integer", valueKind::platformBits,
     false},
    {u"platform_name", u"platform_name", u"string", u"string", valueKind::platformName, false},
    {u"compilation_date", u"compilation_date", u"string", u"string", valueKind::compilationDate, false},
    {u"compilation_time", u"compilation_time", u"string", u"string", valueKind::compilationTime, false},
    {u"compiler_builddate", u"compiler_buildDate", u"string", u"string", valueKind::compilerBuildDate, false},
    {u"compiler_version", u"compiler_version", u"$integerUnsignedLiteral", u"integer",
     valueKind::compilerVersion, false},
    {u"null", u"null", u"pointer", u"pointer", valueKind::nullPointer, false},
    {u"nullhandle", u"nullHandle", u"handle", u"handle", valueKind::nullHandle, false},
    {u"invalidhandle", u"invalidHandle", u"handle", u"handle", valueKind::invalidHandle, false},
};

// The unqualified reference to one of the internal native constants.
const eTerm* nativeIntegralConstantTerm(std::u16string_view name) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  return mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                           mk_eSelector(eNamedTermInfo::_new(at), plainName(name)));
}

const eTerm* uncheckedConversion(const constantRow& row, std::u16string_view referenced) {
  return mkTerm::conversionoperation(
      eConversionInfo::_new_UncheckedConvert(embeddedScopesBuilder::thecursor()),
      builtInTypeName(row.typeKey, row.typeDisplay), nativeIntegralConstantTerm(referenced));
}

// The value the unchecked conversion of an internal native constant calculates to: the native
// constant's bits as a literal of the converting constant's own type ($zero for null and
// nullHandle, all 32 bits of $negative_one for invalidHandle). The literal shares the constant's
// declared type expression, so the resolution of that name holds for every copied use too.
const eTerm* calculatedConversion(const constantRow& row, const eTypeExpression* declaredType) {
  const std::int64_t bits = row.value == valueKind::invalidHandle ? 0xFFFFFFFF : 0;
  const eTerm* literal = integralConstant(bits, false);
  eTermInfo* info = as<eTerm::constant>(literal).info;
  info->resetTypeAndContextType(declaredType);
  info->convertedValueKindOpt(conversionKind::ck_unchecked);
  return literal;
}

std::u16string twoDigits(int value) {
  return {static_cast<char16_t>(u'0' + value / 10 % 10), static_cast<char16_t>(u'0' + value % 10)};
}

const eTerm* valueOf(const constantRow& row, const std::tm& now) {
  switch (row.value) {
  case valueKind::zero:
    return integralConstant(0, false);
  case valueKind::negativeOne:
    return integralConstant(-1, true);
  case valueKind::maxFloatDigits:
    return integralConstant(16, false);
  case valueKind::platformBits:
    return integralConstant(compilerState::target().platformBits(), false);
  case valueKind::platformName:
    return stringConstant(compilerState::target().platformName());
  case valueKind::compilationDate: {
    const int year = now.tm_year + 1900;
    return stringConstant(twoDigits(year / 100) + twoDigits(year % 100) + u"-" + twoDigits(now.tm_mon + 1) +
                          u"-" + twoDigits(now.tm_mday));
  }
  case valueKind::compilationTime:
    return stringConstant(twoDigits(now.tm_hour) + u":" + twoDigits(now.tm_min) + u":" +
                          twoDigits(now.tm_sec));
  case valueKind::compilerBuildDate:
    return stringConstant(stamps().buildDate + u" " + stamps().buildTime);
  case valueKind::compilerVersion:
    return integralConstant(stamps().version, false);
  case valueKind::nullPointer:
  case valueKind::nullHandle:
    return uncheckedConversion(row, u"$zero");
  case valueKind::invalidHandle:
    break;
  }
  return uncheckedConversion(row, u"$negative_one");
}

} // namespace

void addBuiltInConstants(eClassDeclarationScope* scope) {
  const std::tm now = stamps().clock(); // both compilation constants of one build from one instant
  for (const constantRow& row : constants) {
    const eTypeExpression* declaredType = builtInTypeName(row.typeKey, row.typeDisplay);
    eConstantInfo* info = eConstantInfo::_new(embeddedScopesBuilder::thecursor(), row.display, scope,
                                              declaredType, valueOf(row, now));
    info->isInternal(row.isInternal);
    // The conversions are calculated here: uses copy the value, as the internal constants the
    // definitions name are bound in no program's terms.
    if (row.value == valueKind::nullPointer || row.value == valueKind::nullHandle ||
        row.value == valueKind::invalidHandle)
      info->setValue(calculate::value(calculatedConversion(row, declaredType)));
    addMember(scope, mkMemberDeclaration::constant(info, memberName(row.key, row.display)));
  }
}

} // namespace cvx::compiler::eTree::builtIn::groups
