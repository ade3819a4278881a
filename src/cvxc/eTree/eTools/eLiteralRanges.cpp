// Literal ranges and range errors. Integral values are compared as the numbers they stand for:
// a value flagged unsigned is never negative, one flagged signed is read as signed, whatever the
// unify kind, so 2^63 and above never pass a signed maximum and -1 never passes an unsigned one.
#include "cvxc/eTree/eTools/eLiteralRanges.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <cstdio>

namespace cvx::compiler::eTree::eTypeTools {
namespace {

using basicTypes::compileTimeInt_ex;
using U = basicTypes::unifyOperationKind;
using P = numericProperties::Kind;

// The flag decides how the 64 bits are read: all bits set is -1 when signed, but 2^64-1, and so
// not negative, when unsigned.
bool isNegative(const compileTimeInt_ex& v) {
  return v.isSigned && v.value < 0;
}

// Gives at most 15 significant digits, so a bound may appear rounded. That suits messages;
// comparisons use the double itself.
std::u16string realText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::u16string text;
  for (const char* c = buffer; *c; ++c) text += char16_t(*c);
  return text;
}

} // namespace

bool isGreaterOrEqual_exact(const compileTimeInt_ex& a, const compileTimeInt_ex& b) {
  const bool aNegative = isNegative(a), bNegative = isNegative(b);
  // With different signs the answer needs no magnitudes: a is the greater exactly when b is the
  // negative one. For a = -1 and b = 0 this returns false.
  if (aNegative != bNegative) return bNegative;
  if (aNegative) return a.value >= b.value;
  // Both values are non-negative here, so the unsigned comparison is exact for either flag: an
  // unsigned 2^63 ranks above the signed maximum 2^63-1.
  return static_cast<std::uint64_t>(a.value) >= static_cast<std::uint64_t>(b.value);
}

// The literal must be of the same sort as the properties: an integral literal fails against real
// bounds here, and a real literal fails against integral ones. Literals that are not numbers fail
// on both paths.
bool isInRange_IfSameNumericProperties(U unifyKind, const numericProperties& properties,
                                       const eLiteral* literal) {
  if (properties.kind == P::floatproperties) {
    if (!is<eLiteral::float_>(literal)) return false;
    const double v = as<eLiteral::float_>(literal).value;
    // Both bounds are inclusive. A NaN fails the comparisons and so counts as out of range.
    return properties.floatMin <= v && v <= properties.floatMax;
  }
  if (!is<eLiteral::integral>(literal)) return false;
  const compileTimeInt_ex& v = as<eLiteral::integral>(literal).value;
  // An unsigned kind refuses a negative value before the bounds are looked at, so the result does
  // not depend on how the minimum is stored.
  if (unifyKind == U::unifyas_unsigned && isNegative(v)) return false;
  // The second call swaps the arguments to express value <= maximum. For bounds 0 and 255, the
  // value 255 passes both calls, while 256 passes the first and fails the second.
  return isGreaterOrEqual_exact(v, properties.integralMin) &&
         isGreaterOrEqual_exact(properties.integralMax, v);
}

// Tries the same-sort test first; what remains to be accepted is an integral literal against real
// bounds. The reverse, a real literal against integral bounds, stays false.
bool isInRange_NumericProperties(U unifyKind, const numericProperties& properties, const eLiteral* literal) {
  if (isInRange_IfSameNumericProperties(unifyKind, properties, literal)) return true;
  if (properties.kind != P::floatproperties || !is<eLiteral::integral>(literal)) return false;
  const compileTimeInt_ex& v = as<eLiteral::integral>(literal).value;
  // The cast to unsigned before the conversion matters: without it an unsigned 2^64-1 would become
  // -1.0 instead of about 1.8e19. Large integers may be rounded by the conversion.
  const double asReal =
      v.isSigned ? static_cast<double>(v.value) : static_cast<double>(static_cast<std::uint64_t>(v.value));
  return properties.floatMin <= asReal && asReal <= properties.floatMax;
}

// Tells whether each value of the inner range also lies in the outer one; equal ranges qualify.
// Unlike the literal test above, it does not let an integral range lie inside a real one.
bool inRange_byProperties(U innerKind, const numericProperties& inner, U outerKind,
                          const numericProperties& outer) {
  if (inner.kind != outer.kind) return false;
  if (inner.kind == P::floatproperties)
    return outer.floatMin <= inner.floatMin && inner.floatMax <= outer.floatMax;
  // A signed range with negative values never lies in an unsigned one.
  if (innerKind == U::unifyas_signed && outerKind == U::unifyas_unsigned &&
      (isNegative(inner.integralMin) || isNegative(inner.integralMax)))
    return false;
  // The range 0 to 255 lies in -32768 to 32767. The range 0 to 65535 does not, because the outer
  // maximum 32767 is below 65535.
  return isGreaterOrEqual_exact(inner.integralMin, outer.integralMin) &&
         isGreaterOrEqual_exact(outer.integralMax, inner.integralMax);
}

// False also when either type has no numeric properties, so a false result does not by itself mean
// that the ranges overlap or differ.
bool inRange_eTypeExpression(const eTypeExpression* inner, const eTypeExpression* outer) {
  std::optional<numericTypeProperties> a = tryGetNumericTypeProperties(inner);
  std::optional<numericTypeProperties> b = tryGetNumericTypeProperties(outer);
  return a && b && inRange_byProperties(a->unifyKind, *a->properties, b->unifyKind, *b->properties);
}

// For binary literals the given type and position are not used: the elements are checked against
// the built-in byte domain, each at its own position. Other kinds of literal pass without a check.
void check_eLiteral_IsInRange(const cursor& position, const eTypeExpression* type, const eLiteral* literal) {
  if (is<eLiteral::integral>(literal) || is<eLiteral::float_>(literal)) {
    check_NumericLiteral_IsInRange(position, type, literal);
  } else if (is<eLiteral::binary>(literal)) {
    if (std::optional<byteProperties> bytes = _mk_ByteProperties())
      checkBinaryElementAll(*bytes, as<eLiteral::binary>(literal).bytes);
  }
}

void check_NumericLiteral_IsInRange(const cursor& position, const eTypeExpression* type,
                                    const eLiteral* literal) {
  std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type);
  // Returning here for a type that is not numeric also keeps such types away from
  // error_ValueIsOutOfRange, which treats them as an internal error.
  if (!numeric) return;
  // A real literal for an integral type is reported as a type mismatch. The range test would fail
  // for it as well, so the return prevents a second error for the same literal.
  if (numeric->properties->kind == P::integralproperties && is<eLiteral::float_>(literal)) {
    messageMgr::errorAndContinue(position, message::typemismatch(u"real", u"integer"));
    return;
  }
  if (!isInRange_NumericProperties(numeric->unifyKind, *numeric->properties, literal))
    error_ValueIsOutOfRange(position, type, eTools::_literal2Message(literal));
}

std::optional<byteProperties> _mk_ByteProperties() {
  const eMemberDeclaration* byte = currentBasicDeclarations().byteDeclaration;
  if (!byte || !is<eMemberDeclaration::domain>(byte)) return std::nullopt;
  auto* domain = static_cast<eDomainInfo*>(byte->info);
  // The bounds come from the base domain, but the name returned below is that of the byte domain
  // itself, so messages show the declared name. The result only points at the properties and does
  // not own them.
  const numericProperties* properties = _getInfoOfBaseDomain(domain)->_tryGetNumericProperties();
  if (!properties) return std::nullopt;
  return byteProperties{properties, std::u16string(domain->originalName())};
}

void checkBinaryElementAll(const byteProperties& bytes, eList<eTerm> elements) {
  for (const eTerm* element : elements) checkBinaryElement(bytes, element, eTools::_getCursor_eTerm(element));
}

// The position stays that of the element in the binary literal, however many constants are
// followed, so an error appears where the value is used and not where a constant is defined. The
// step limit ends the walk even if definitions lead back to one another.
void checkBinaryElement(const byteProperties& bytes, const eTerm* element, const cursor& position) {
  // A constant defined by the name of another constant is followed as far as the chain goes.
  for (std::uint32_t step = 0; step < 4096; ++step) {
    if (is<eTerm::constant>(element))
      return checkBinaryElement_Literal(bytes, as<eTerm::constant>(element).literal, position);
    // Terms that are neither a literal nor a name end the walk without a report from here.
    if (!is<eTerm::namedterm>(element)) return;
    const eSelector* selector = as<eTerm::namedterm>(element).selector;
    const eMemberDeclaration* member = selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
    // A name with no information attached is treated like a name of something other than a
    // constant.
    if (!member || !is<eMemberDeclaration::constant>(member)) {
      messageMgr::errorAndContinue(position, message::noconstantexpression());
      return;
    }
    element = eTools::_getActualConstantValue(*static_cast<eConstantInfo*>(member->info));
  }
}

void checkBinaryElement_Literal(const byteProperties& bytes, const eLiteral* literal,
                                const cursor& position) {
  // The unsigned kind refuses negative elements whatever the bounds are. A literal of an
  // unsuitable sort, such as a real one against integral bounds, is reported as out of range too.
  if (!isInRange_NumericProperties(U::unifyas_unsigned, *bytes.properties, literal))
    error_ValueIsOutOfRange_ByProperties(position, *bytes.properties, bytes.domainName,
                                         eTools::_literal2Message(literal));
}

// Entry for a name whose information is already at hand: it resolves the first constant itself and
// leaves the rest of the chain to checkBinaryElement, with the same position.
void checkBinaryElement_NamedTerm(const byteProperties& bytes, const eNamedTermInfo& name,
                                  const cursor& position) {
  const eMemberDeclaration* member = name._tryGetMemberDeclaration();
  if (!member || !is<eMemberDeclaration::constant>(member)) {
    messageMgr::errorAndContinue(position, message::noconstantexpression());
    return;
  }
  checkBinaryElement(bytes, eTools::_getActualConstantValue(*static_cast<eConstantInfo*>(member->info)),
                     position);
}

// Callers are expected to have established that the type is numeric, as
// check_NumericLiteral_IsInRange does.
void error_ValueIsOutOfRange(const cursor& position, const eTypeExpression* type,
                             const std::u16string& valueText) {
  std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type);
  if (!numeric)
    messageMgr::internalErrorf(position, u"%s: Numeric type expected: %s", u"getNumericTypeProperties",
                               eTools::_typeExpression2Message(type));
  messageMgr::errorAndContinue(
      position, message::literalrange(valueText, _getRangeImage(*numeric->properties), _format(type)));
  // Comes after the error because it adds a reference to the message just issued.
  seeAlsoTypeDeclaration_IfNeed(type);
}

void error_ValueIsOutOfRange_ByProperties(const cursor& position, const numericProperties& properties,
                                          const std::u16string& domainName, const std::u16string& valueText) {
  messageMgr::errorAndContinue(position,
                               message::literalrange(valueText, _getRangeImage(properties), domainName));
}

// Integral bounds 0 and 255 give "[ 0 .. 255 ]". Real bounds go through realText and may be
// rounded.
std::u16string _getRangeImage(const numericProperties& properties) {
  if (properties.kind == P::floatproperties)
    return u"[ " + realText(properties.floatMin) + u" .. " + realText(properties.floatMax) + u" ]";
  return u"[ " + compileTimeIntSupport::_compilerInt2String_ex(properties.integralMin) + u" .. " +
         compileTimeIntSupport::_compilerInt2String_ex(properties.integralMax) + u" ]";
}

void seeAlsoTypeDeclaration_IfNeed(const eTypeExpression* type) {
  eDomainInfo* domain = _tryGetNamedDomainInfo(type);
  if (!domain) return;
  const auto isEmbedded = currentBasicDeclarations().isEmbeddedScope;
  // Domains of embedded scopes get no reference. While the isEmbeddedScope callback is not set,
  // each named domain counts as a program domain and is referred to.
  if (isEmbedded && isEmbedded(domain->getOwnScope())) return;
  messageMgr::seeAlso(domain->_getCursor());
}

const eMemberDeclaration* _getIntegralTypeDeclaration_byValue(const compileTimeInt_ex& value) {
  return isNegative(value) ? _getIntegralTypeDeclaration_negative(value)
                           : _getIntegralTypeDeclaration_positiveOrNull(value);
}

// The limits are tested in ascending order, so the first match is the narrowest: 2147483647 gets
// the 32-bit literal domain, 2147483648 gets unsigned, 4294967296 the 64-bit literal domain, and
// 2^63 gets unsigned64. The flag is not read, so a negative value passed directly would be taken
// as a huge positive one.
const eMemberDeclaration* _getIntegralTypeDeclaration_positiveOrNull(const compileTimeInt_ex& value) {
  const basicDeclarations& builtIn = currentBasicDeclarations();
  const auto v = static_cast<std::uint64_t>(value.value);
  if (v <= 0x7FFFFFFFu) return builtIn.integerUnsignedLiteralDeclaration;
  if (v <= 0xFFFFFFFFu) return builtIn.unsignedDeclaration;
  if (v <= 0x7FFFFFFFFFFFFFFFu) return builtIn.integerUnsigned64LiteralDeclaration;
  return builtIn.unsigned64Declaration;
}

const eMemberDeclaration* _getIntegralTypeDeclaration_negative(const compileTimeInt_ex& value) {
  const basicDeclarations& builtIn = currentBasicDeclarations();
  // -2147483648 still gets integer; -2147483649 is the first value that needs integer64.
  return value.value >= -2147483648LL ? builtIn.integerDeclaration : builtIn.integer64Declaration;
}

// Both conditions are needed: a value such as 1e300 stays real even where a 4-byte real is
// expected, which leaves the range check to report it.
const eMemberDeclaration* _getFloatTypeDeclaration_byValue(const eTypeExpression* contextType, double value) {
  const basicDeclarations& builtIn = currentBasicDeclarations();
  return isFloat4Type(contextType) && isReal32Value(value) ? builtIn.real32Declaration
                                                           : builtIn.realDeclaration;
}

} // namespace cvx::compiler::eTree::eTypeTools
