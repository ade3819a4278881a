// The services in force and the default answers: numeric properties, kinds, sizes and the need
// of a conversion from the type tools, the functors of compareResult from the newest built-in scope, and the
// constant semantic as a recursion-checked evaluation of the constant's value term.
#include "cvxc/eTree/calculate/calculateServices.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/treeServices.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cvx::compiler::calculate {

using namespace eTree;
using Props = eDomainInfo::numericProperties;

namespace {

// The shortest text that reads back as the same real.
std::u16string realText(double v) {
  // Without a precision, std::to_chars writes the shortest digits that read back as the same
  // double, so 0.1 gives "0.1". The longest such text has 24 characters and fits the buffer. No
  // terminating zero is written, so the returned end pointer limits the text.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::u16string(buffer, end);
}

} // namespace

// The tree services are asked at each call, so a calculation service installed later takes effect
// with the next question. The fallback is one object shared by all callers.
calculateServices& services() {
  static defaultCalculateServices fallback;
  calculateServices* given = servicesInForce().calculate;
  return given ? *given : fallback;
}

std::u16string rangeText(const Props& p) {
  if (p.kind == Props::Kind::integralproperties) {
    return u"[" + compileTimeIntSupport::_compilerInt2String_ex(p.integralMin) + u".." +
           compileTimeIntSupport::_compilerInt2String_ex(p.integralMax) + u"]";
  }
  return u"[" + realText(p.floatMin) + u".." + realText(p.floatMax) + u"]";
}

std::optional<numericTypeProperties>
defaultCalculateServices::tryGetNumericTypeProperties(const eTypeExpression* type) {
  const auto found = eTypeTools::tryGetNumericTypeProperties(type);
  // A type whose properties are not filled in is treated like one that is not numeric, so callers
  // have a single empty case to handle.
  if (!found || !found->properties) return std::nullopt;
  return numericTypeProperties{*found->properties, found->unifyKind};
}

typeKind defaultCalculateServices::getTypeKind(const eTypeExpression* type) {
  return eTypeTools::_getTypeKind(type);
}

std::optional<typeKind> defaultCalculateServices::isBasicType(const eTypeExpression* type) {
  return eTypeTools::_isBasicType(type);
}

std::uint32_t defaultCalculateServices::typeSizeInMemory(const eTypeExpression* type) {
  return eTypeTools::_getTypeSize_InMemory(type);
}

bool defaultCalculateServices::isConversionNeeded(const eTypeExpression* from, const eTypeExpression* to) {
  return eTypeTools::isConversionNeeded(from, to);
}

void defaultCalculateServices::checkLiteralIsInRange(const cursor& at, const eTypeExpression* type,
                                                     const eLiteral* literal) {
  const auto p = tryGetNumericTypeProperties(type);
  // Without numeric properties there is nothing to compare with, and the literal passes without a
  // message.
  if (!p) return;
  const Props& props = p->properties;
  // A real literal against an integral type is a mismatch of types, not of range. Returning here
  // keeps it to one message and leaves only float properties for the real comparison further down.
  if (is<eLiteral::float_>(literal) && props.kind == Props::Kind::integralproperties) {
    messageMgr::errorAndContinue(at, message::typemismatch(u"real", u"integer"));
    return;
  }
  bool inRange = true;
  if (is<eLiteral::integral>(literal)) {
    const auto& x = as<eLiteral::integral>(literal).value;
    const double asReal = compileTimeIntSupport::_compilerIntEx2Float(x);
    if (props.kind == Props::Kind::integralproperties) {
      // Integers are compared exactly, not through asReal: a double has 53 significant bits, so
      // neighbouring 64-bit values near a bound could become equal. The converted number serves
      // only real ranges.
      inRange =
          compileTimeIntSupport::_compareExact_ex(x, props.integralMin) != basicTypes::compareResult::less &&
          compileTimeIntSupport::_compareExact_ex(x, props.integralMax) != basicTypes::compareResult::greater;
    } else {
      inRange = asReal >= props.floatMin && asReal <= props.floatMax;
    }
  } else if (is<eLiteral::float_>(literal)) {
    const double r = as<eLiteral::float_>(literal).value;
    inRange = r >= props.floatMin && r <= props.floatMax;
  } else {
    return;
  }
  if (!inRange) reportValueOutOfRange(at, type, eTools::_literal2Message(literal));
}

void defaultCalculateServices::reportValueOutOfRange(const cursor& at, const eTypeExpression* type,
                                                     const std::u16string& valueText) {
  // The properties are looked up afresh because callers hand over only the type. If there are
  // none, the message is still given, with an empty range text.
  const auto p = tryGetNumericTypeProperties(type);
  messageMgr::errorAndContinue(at, message::literalrange(valueText, p ? rangeText(p->properties) : u"",
                                                         eTools::_typeExpression2Message(type)));
}

void defaultCalculateServices::reportSuperfluousConversion(eConversionInfo& conversion,
                                                           const eTypeExpression* target,
                                                           const eTypeExpression* source) {
  eTools::reportSuperfluousConversion(conversion, target, source);
}

std::optional<eCallingConvention>
defaultCalculateServices::predicateCallingConvention(const eMemberDeclaration* member) {
  const eTypeExpression* type = member->info->_getMayBeNormalizedType();
  if (!is<eTypeExpression::arrowtype>(type)) return std::nullopt;
  return as<eTypeExpression::arrowtype>(type).info->_tryGetCallingConvention();
}

const eMemberDeclaration* defaultCalculateServices::compareResultFunctor(int position) {
  const eMemberDeclaration* domain = builtIn::embeddedScopesBuilder::declarations().compareResultDeclaration;
  // The test for a negative position must come before the cast to std::size_t below, which would
  // turn -1 into a huge index.
  if (!domain || position < 0 || !is<eTypeExpression::compoundtype>(domain->info->_getType())) return nullptr;
  const auto& functors = as<eTypeExpression::compoundtype>(domain->info->_getType()).functors;
  // The position counts the functors in the order of their declaration in the domain; one past the
  // end gives nullptr.
  return static_cast<std::size_t>(position) < functors.size() ? functors[static_cast<std::size_t>(position)]
                                                              : nullptr;
}

// Constants being calculated lie on a stack shared through the context, the innermost last. With a
// = b and b = a, calculating a pushes a, then b, and reaches a again. That inner call stores
// fatalerror in a and reports with the name of b. On the way back b stores the fatalerror it
// received, and a finds its value already stored.
void defaultCalculateServices::constantSemantic(eConstantInfo& constant) {
  if (constant._tryGetValue()) return;
  auto& underWay = context().constantsUnderWay;
  if (std::find(underWay.begin(), underWay.end(), &constant) != underWay.end()) {
    // The value must be stored before this returns: tryGetConstantValue reads it straight
    // afterwards and passes it on as the result of the inner use.
    constant.setValue(fatalerror(constant._getValueTerm()));
    messageMgr::errorAndContinue(constant._getCursor(), message::recursivedeclaration(
                                                            std::u16string(underWay.back()->originalName())));
    return;
  }
  underWay.push_back(&constant);
  termValue v;
  try {
    v = _calculateConstantValue(constant._getValueTerm());
  } catch (...) {
    // The constant must leave the stack on an exception too; otherwise its next calculation would
    // be taken for a recursion.
    underWay.pop_back();
    throw;
  }
  underWay.pop_back();
  if (constant._tryGetValue()) return; // the recursion stored its error value
  // Whatever came out is stored, nocalculate and fatalerror included, so the early return at the
  // top keeps the constant from being calculated and reported twice.
  constant.setValue(v);
  if (v.kind == termValue::Kind::nocalculate) {
    // A fatalerror has had its message, so only nocalculate is considered. If the calculation
    // stopped at a name, that is reported only when the name has exactly one declaration; a name
    // with several stays without a message here.
    bool report = !is<eTerm::namedterm>(v.term);
    if (!report) {
      const auto* info = as<eTerm::namedterm>(v.term).selector->info;
      report = info->_getMemberDeclarationList().size() == 1;
    }
    // The message stands at the constant's whole value term, not at the inner term where the
    // calculation stopped.
    if (report)
      specialPredicates::calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(constant._getValueTerm()));
  }
}

std::u16string defaultCalculateServices::getFromComponentName(const eTerm* component) {
  if (const eLiteral::string* text = eTools::_tryGetStringLiteral_eTerm(component))
    return std::u16string(text->value);
  if (is<eTerm::namedterm>(component)) {
    // Calculated silently so that an unusable name gives just the message below from this use.
    // Errors in the named constant's own declaration still appear, because tryGetConstantValue
    // switches reporting back on for them.
    const termValue v = _calculateTerm_Silent(component);
    if (v.kind == termValue::Kind::value)
      if (const eLiteral::string* text = eTools::_tryGetStringLiteral_eTerm(v.term))
        return std::u16string(text->value);
  }
  // Reached by terms that are neither string literal nor name, and by names whose value is not a
  // string.
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(component),
                               message::stringliteralorconstantexpected());
  return {};
}

void defaultCalculateServices::linkMemberDeclarationWithCurrentScope(const eMemberDeclaration* member,
                                                                     eTree::eScope*) {
  messageMgr::internalError2(member->info->_getCursor(),
                             u"calculateServices::linkMemberDeclarationWithCurrentScope: no scope linker is "
                             u"installed");
}

} // namespace cvx::compiler::calculate
