// The domain operators recorded as term references: lowerbound and upperbound give a numeric
// domain's bounds, sizeofdomain its size in memory, sizebitsof its bits, digitsof and maxdigits
// the digits of a real domain. A reference is calculated once: its term becomes the constant.
// Arguments of the wrong kind get c200 and a substitute value, so the reference is still replaced.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::calculate {

using namespace eTree;
using Props = eDomainInfo::numericProperties;

namespace {

const eTerm* integralAt(const cursor& at, const compileTimeInt_ex& v) {
  return mkTerm::constant(eTermInfo::_new(at), mkLiteral::integral(v));
}
const eTerm* floatAt(const cursor& at, double v) {
  return mkTerm::constant(eTermInfo::_new(at), mkLiteral::float_(v));
}
// The flag false marks the stored bits as unsigned, so sizes, bit counts and digit counts become
// unsigned literals.
compileTimeInt_ex unsignedValue(std::uint64_t v) {
  return {static_cast<std::int64_t>(v), false};
}

// The semantic of the base domain behind the domain the type names (through boxes, formal
// names, bound meta-variables and applications), which computes its numeric properties and size
// unless that is done; other types have none to compute.
void startDomainSemanticIfNeed(const eTypeExpression* type) {
  if (eDomainInfo* domain = eTypeTools::_tryGetNamedDomainInfo(type))
    services().domainSemantic(*domain->_getInfoOfBaseDomain());
}

// Asks first, and runs the domain's semantic only when the properties are not there yet. An empty
// result after the second request means the type is not numeric, which callers must handle.
std::optional<numericTypeProperties> propertiesOnDemand(const eTypeExpression* type) {
  if (auto p = services().tryGetNumericTypeProperties(type)) return p;
  startDomainSemanticIfNeed(type);
  return services().tryGetNumericTypeProperties(type);
}

termValue bound(const cursor& at, const eTypeExpression* type, bool lower) {
  // Done before the check, so a type that turns out not to be numeric still counts as used.
  eTools::markAsUsed_eTypeExpression(type);
  const auto p = propertiesOnDemand(type);
  if (!p) {
    specialPredicates::calc_ErrorAndContinue(at, message::numericdomainexpected());
    // The substitutes are the bounds of a signed 32-bit integer. They let the calculation go on
    // with a constant after the error has been reported.
    return value(lower ? integralAt(at, {-2147483648LL, true}) : integralAt(at, {2147483647, false}));
  }
  if (p->properties.kind == Props::Kind::integralproperties)
    return value(integralAt(at, lower ? p->properties.integralMin : p->properties.integralMax));
  return value(floatAt(at, lower ? p->properties.floatMin : p->properties.floatMax));
}

termValue sizeOfDomain(const cursor& at, const eTypeExpression* type) {
  // Must come before the size is asked for, since the semantic is what computes a domain's size.
  // No numeric check follows: a type of another kind is measured too.
  startDomainSemanticIfNeed(type);
  const std::uint32_t size = services().typeSizeInMemory(type);
  eTools::markAsUsed_eTypeExpression(type);
  return value(integralAt(at, unsignedValue(size)));
}

// An integral domain answers with its declared bit size, which need not be a multiple of 8, while
// a real domain and a type without numeric properties answer with bytes times 8. A real of 8 bytes
// gives 64. No kind of type is refused here.
termValue sizeBitsOf(const cursor& at, const eTypeExpression* type) {
  eTools::markAsUsed_eTypeExpression(type);
  const auto p = propertiesOnDemand(type);
  std::uint64_t bits;
  if (!p)
    bits = std::uint64_t{services().typeSizeInMemory(type)} * 8;
  else if (p->properties.kind == Props::Kind::integralproperties)
    bits = p->properties.bitSize;
  else
    bits = std::uint64_t{p->properties.sizeInBytes} * 8;
  return value(integralAt(at, unsignedValue(bits)));
}

termValue digits(const cursor& at, const eTypeExpression* type, bool maximal) {
  eTools::markAsUsed_eTypeExpression(type);
  const auto p = propertiesOnDemand(type);
  // An integral domain is refused just like a type without numeric properties. Both operators then
  // get the maximal digits as their substitute.
  if (!p || p->properties.kind != Props::Kind::floatproperties) {
    specialPredicates::calc_ErrorAndContinue(at, message::floatdomainexpected());
    return value(_mk_maxDigits(at));
  }
  // For maxdigits the domain serves only to pass the check above; its own digits matter to
  // digitsof alone.
  return value(maximal ? _mk_maxDigits(at) : integralAt(at, unsignedValue(p->properties.digits)));
}

termValue calculateTermApplicationSpecial(const eTerm* applied, eList<eTerm> arguments) {
  // Only a plain name applied to exactly one type expression is an operator. Any other shape, and
  // any unknown name, falls through to the internal error, which must not return because no value
  // follows it.
  if (is<eTerm::namedterm>(applied) && arguments.size() == 1 && is<eTerm::typeexpressionterm>(arguments[0])) {
    const auto& argument = as<eTerm::typeexpressionterm>(arguments[0]);
    // Messages and the resulting constant take the position of the type argument, not that of the
    // whole application.
    const cursor at = argument.info->_getCursor();
    const std::u16string_view name = as<eTerm::namedterm>(applied).selector->name.text;
    if (name == u"lowerbound") return bound(at, argument.type, true);
    if (name == u"upperbound") return bound(at, argument.type, false);
    if (name == u"sizeofdomain") return sizeOfDomain(at, argument.type);
    if (name == u"sizebitsof") return sizeBitsOf(at, argument.type);
    if (name == u"digitsof") return digits(at, argument.type, false);
    if (name == u"maxdigits") return digits(at, argument.type, true);
  }
  std::u16string argumentsText;
  for (const eTerm* a : arguments)
    argumentsText += (argumentsText.empty() ? u"" : u", ") + eTools::_term2Message(a);
  messageMgr::internalErrorf(eTools::_getCursor_eTerm(applied), u"%s: Unexpected term '%s(%)'",
                             std::u16string(u"calculate::calculateTermApplication_special"),
                             eTools::_term2Message(applied), argumentsText);
}

} // namespace

const eTerm* _mk_maxDigits(const cursor& at) {
  return integralAt(at, unsignedValue(16));
}

termValue _calculateTermReference(eTermReferenceInfo& reference) {
  const eTerm* term = reference.term();
  // A term replaced by an earlier call is a constant by now, so calling again returns it without
  // repeating the work or its messages.
  if (is<eTerm::constant>(term)) return value(term);
  if (!is<eTerm::termapplication>(term)) {
    messageMgr::internalError2(reference._getCursor(),
                               classInfo() + u"::calculateTermReference: Unexpected termReference: " +
                                   eTools::_term2Message(term));
  }
  const auto& app = as<eTerm::termapplication>(term);
  const termValue v = calculateTermApplicationSpecial(app.applied, app.arguments);
  // Set whether or not a value came out, while the term is replaced only by a real value;
  // otherwise the reference keeps its application.
  reference.isCalculated(true);
  if (isValue(v)) reference.term(v.term);
  return v;
}

} // namespace cvx::compiler::calculate
