/*
 * Turns the integral constants of a scope into C++ declarations. Each member goes through a filter
 * that yields its calculated integer or nothing, and the value then decides the form: an
 * enumerator written at once, or a 64-bit constant kept back until the enumeration is closed. Both
 * groups keep the order in which the scope hands out its members.
 */
#include "cvxc/cvx2c/integralConstants.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/cvx2c/typeTexts.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

using eTree::as;
using eTree::is;

// An unsigned value keeps its bits in a signed 64-bit field, so one of 2^63 or more reads as
// negative there.
bool isAboveSigned64(basicTypes::compileTimeInt_ex value) {
  return !value.isSigned && value.value < 0;
}

// The integral value a constant was calculated to; none for any other constant.
std::optional<basicTypes::compileTimeInt_ex> integralValue(const eTree::eMemberDeclaration* member) {
  if (!is<eTree::eMemberDeclaration::constant>(member)) return std::nullopt;
  // The cast relies on the kind test above: only a constant's info is read as eConstantInfo.
  auto value = static_cast<const eTree::eConstantInfo*>(member->info)->_tryGetValue();
  if (!value || value->kind != calculate::termValue::Kind::value || !value->term) return std::nullopt;
  if (!is<eTree::eTerm::constant>(value->term)) return std::nullopt;
  const eTree::eLiteral* literal = as<eTree::eTerm::constant>(value->term).literal;
  if (!is<eTree::eLiteral::integral>(literal)) return std::nullopt;
  return as<eTree::eLiteral::integral>(literal).value;
}

} // namespace

std::optional<std::u16string> enumeratorText(basicTypes::compileTimeInt_ex value) {
  if (isAboveSigned64(value)) return std::nullopt;
  std::int64_t v = value.value;
  // Must come before the narrowing below, which would give -2147483648, a text C++ reads as minus
  // applied to a literal too large for int.
  if (v == 2147483648LL) return u"0x80000000";
  if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
    return decimalText(v);
  // The test for v > 0 keeps values below the 32-bit minimum out, so -3000000000 stays wide, while
  // 3000000000 becomes -1294967296.
  if (v > 0 && v <= 4294967295LL) return decimalText(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
  return std::nullopt;
}

std::u16string wideConstantText(std::u16string_view name, basicTypes::compileTimeInt_ex value) {
  std::u16string head = u"static const ";
  // With all 64 bits set, the field holds -1 and the cast gives 18446744073709551615.
  if (isAboveSigned64(value))
    return head + u"unsigned __int64 " + std::u16string(name) + u" = " +
           decimalText(static_cast<std::uint64_t>(value.value)) + u"ULL;";
  // The smallest value has no literal of its own: its magnitude does not fit the signed type.
  std::u16string literal = value.value == std::numeric_limits<std::int64_t>::min()
                               ? u"(-9223372036854775807LL - 1)"
                               : decimalText(value.value) + u"LL";
  return head + u"__int64 " + std::u16string(name) + u" = " + literal + u";";
}

void writeIntegralConstants(eTree::eScope& scope, headerText& out) {
  eTree::eScopeSupport* support = scope._scopeSupport();
  if (!support) return;
  bool enumerationOpen = false;
  std::vector<std::u16string> wide;
  support->_getMemberDeclaration_nd([&](const eTree::eMemberDeclaration* member) {
    std::optional<basicTypes::compileTimeInt_ex> value = integralValue(member);
    if (!value) return true;
    // A constant named like a C++ keyword gets the same trailing underscore as other names.
    const std::u16string name = avoidCppKeywords(member->name->name.text);
    std::optional<std::u16string> text = enumeratorText(*value);
    if (!text) {
      // Held back, since a static constant cannot stand inside the enumeration that may be open.
      wide.push_back(wideConstantText(name, *value));
      return true;
    }
    // Opened at the first enumerator, so a scope without one gets no empty enumeration.
    if (!enumerationOpen) {
      out.writeLn(u"enum { // integral constants"sv);
      out.incIdent();
      enumerationOpen = true;
    }
    out.writeLn(name + u" = " + *text + u",");
    return true;
  });
  if (enumerationOpen) {
    out.decIdent();
    out.writeLn(u"};"sv);
  }
  for (const std::u16string& line : wide) out.writeLn(line);
}

} // namespace cvx::compiler::cvx2c
