// The attributes of formal arguments (see argumentAttributes.h).
#include "cvxc/eTree/attribute/argumentAttributes.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/attribute/formatStringCall.h"
#include "cvxc/eTree/attribute/inlineSize.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler {

using namespace eTree;

namespace {

bool isKind(const eMemberDeclaration* d, eMemberDeclaration::Kind k) {
  // The node keeps its kind as a plain byte, so the enumerator is converted to the same width
  // before the two are compared.
  return d->kind == static_cast<std::uint8_t>(k);
}

bool isPredicateOrConstructor(const eMemberDeclaration* d) {
  return isKind(d, eMemberDeclaration::Kind::predicate) || isKind(d, eMemberDeclaration::Kind::constructor);
}

// Null when the member has no type or its type is not an arrow; the legality tests below rely on
// that null to refuse such members.
const eTypeExpression::arrowtype* memberArrow(const eMemberDeclaration* d) {
  const eTypeExpression* type = eTools::_getMemberInfo(d)->_getMayBeNormalizedType();
  return type && is<eTypeExpression::arrowtype>(type) ? &as<eTypeExpression::arrowtype>(type) : nullptr;
}

// A predicate or constructor, or a predicate domain.
bool isPredicateLike(const eMemberDeclaration* d) {
  // The kinds are tested first, so a predicate or constructor passes whatever its type is; a
  // domain passes only through its arrow type, which shuts out a structure domain.
  return isPredicateOrConstructor(d) || (isKind(d, eMemberDeclaration::Kind::domain) && memberArrow(d));
}

bool isFlowKind(const eFlow* f, eFlow::Kind k) {
  return f->kind == static_cast<std::uint8_t>(k);
}

// The domain information of a type name, when the name is declared.
eDomainInfo* domainOf(const eTypeExpression* type) {
  if (!type || !is<eTypeExpression::typename_>(type)) return nullptr;
  const eTypeName* name = as<eTypeExpression::typename_>(type).name;
  // A name can lack its info or still be undeclared; both are tested before the domain information
  // is asked for, and callers get null in either case.
  return name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
}

std::u16string_view typeNameText(const eTypeExpression* type) {
  return type && is<eTypeExpression::typename_>(type) ? as<eTypeExpression::typename_>(type).name->name.text
                                                      : u"";
}

// The size term's value by the compile-time calculation (a named constant gives its value);
// null when it has none.
const eTerm* calculatedConstant(const eTerm* term) {
  const calculate::termValue value = calculate::_calculateConstantValue(term);
  return calculate::isValue(value) ? value.term : nullptr;
}

// The size calculation goes through this pointer, so another calculator can take the place of the
// default one; the choice holds for the whole process until it is set again.
constantCalculator calculator = calculatedConstant;

} // namespace

void setConstantCalculator(constantCalculator c) {
  // Null brings back the default, so the pointer is never null and calculateSizeTerm calls it
  // without a test.
  calculator = c ? c : calculatedConstant;
}

// --- in and out ---------------------------------------------------------------------------------

flowArgumentAttribute::flowArgumentAttribute(const eTerm* term, basicTypes::argumentNumber argument,
                                             const eFlow* flow)
    : argumentAttribute(term, eTools::_getCursor_eTerm(term), argument), flow_(flow) {}

flowArgumentAttribute* flowArgumentAttribute::_new_input(basicTypes::argumentNumber argument,
                                                         const eTerm* term) {
  // The flow gets an info of its own made from the attribute term's cursor, so it carries the
  // place where the attribute was written.
  return currentRegion().make<flowArgumentAttribute>(
      term, argument, mkFlow::input(eBaseInfo::_new(eTools::_getCursor_eTerm(term))));
}

flowArgumentAttribute* flowArgumentAttribute::_new_output(basicTypes::argumentNumber argument,
                                                          const eTerm* term) {
  return currentRegion().make<flowArgumentAttribute>(
      term, argument, mkFlow::output(eBaseInfo::_new(eTools::_getCursor_eTerm(term))));
}

std::u16string flowArgumentAttribute::name() const {
  // conflictsCheck compares the other attribute's name with these two texts, so a change here has
  // to be made there too.
  return isFlowKind(flow_, eFlow::Kind::input) ? u"in" : u"out";
}

bool flowArgumentAttribute::isLegalAttribute(const eMemberDeclaration* declaration) const {
  return isPredicateLike(declaration);
}

void flowArgumentAttribute::conflictsCheck(attribute* other) {
  attribute::conflictsCheck(other);
  // The base check runs first; when the other attribute is flagged after it, nothing more is
  // reported about that attribute.
  if (other->errorFlag()) return;
  // Only opposite directions meet the test: this one an input and the other named out, or the
  // reverse. Two attributes of the same direction are left to the base check.
  const bool input = isFlowKind(flow_, eFlow::Kind::input);
  if ((input && other->name() == u"out") || (!input && other->name() == u"in"))
    reportAttributeDuplicationOrConflict(other);
}

// --- byval ----------------------------------------------------------------------------------------

byValueArgumentAttribute* byValueArgumentAttribute::_new(basicTypes::argumentNumber argument,
                                                         const eTerm* term) {
  return currentRegion().make<byValueArgumentAttribute>(term, eTools::_getCursor_eTerm(term), argument);
}

bool byValueArgumentAttribute::isLegalAttribute(const eMemberDeclaration* declaration) const {
  if (!isPredicateLike(declaration)) return false;
  const auto* arrow = memberArrow(declaration);
  // A predicate passes the test above even without an arrow type, so the arrow and its info are
  // checked before the calling convention is read.
  if (!arrow || !arrow->info) return false;
  const eCallingConvention c = arrow->info->_getCallingConvention();
  return c == eCallingConvention::cc_c || c == eCallingConvention::cc_stdcall ||
         c == eCallingConvention::cc_apicall;
}

void byValueArgumentAttribute::onCalculate(const eMemberDeclaration* declaration) {
  // Past this guard every path runs down to stopCalculation at the end; an early return added in
  // between would leave the calculation started.
  if (!tryStartCalculation()) return;
  attribute::onCalculate(declaration);
  const eTypeExpression* type = errorFlag() ? nullptr : _tryGetArgumentType_byMember(declaration);
  if (type) {
    // A structure passed by value: a named, non-polymorphic functorless or union domain.
    eDomainInfo* domain = domainOf(type);
    if (domain && domain->isFunctorlessOrUnion() && domain->getArity() == 0) {
      // The mark is set on the info of the type's name, not on this attribute, so it is seen
      // wherever that info is read.
      as<eTypeExpression::typename_>(type).name->info->isByValue(true);
    } else {
      reportUnsupportedAttribute();
      messageMgr::seeAlso(eTools::_getCursor_eTypeExpression(type));
    }
  }
  if (type && !errorFlag()) {
    // The argument must be an input.
    const auto* arrow = memberArrow(declaration);
    const std::uint32_t count = arrow->arguments ? arrow->arguments->list().size() : 0;
    const std::uint32_t written = arrow->info ? arrow->info->originalArity() : count;
    // The flows cover all arguments of the arrow, while the attribute's number counts from 1 among
    // the written ones; the surplus of count over written shifts it. With number 1, count 3 and
    // written 2 the index is 1, the second flow. The sum is done in 64 signed bits, so a count
    // below written gives a negative index instead of wrapping around.
    const std::int64_t index = std::int64_t{argumentNumber()} + count - written - 1;
    // Stays false for a pattern of another kind and for an index outside the listed flows, so both
    // end in the warning below.
    bool input = false;
    const eFlowPattern* pattern = arrow->flowPattern;
    using P = eFlowPattern::Kind;
    // For this kind the list of flows stays empty, so the index test further down fails and cannot
    // overwrite the answer.
    if (pattern->kind == static_cast<std::uint8_t>(P::allin)) input = true;
    eList<eFlow> flows;
    if (pattern->kind == static_cast<std::uint8_t>(P::flowpattern))
      flows = as<eFlowPattern::flowpattern>(pattern).flows;
    // Only the flows listed before the ellipsis can answer; an argument that falls into the
    // ellipsis part is not taken as an input.
    if (pattern->kind == static_cast<std::uint8_t>(P::flowpatternwithellipsis))
      flows = as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
    if (index >= 0 && index < flows.size())
      input = isFlowKind(flows[static_cast<std::uint32_t>(index)], eFlow::Kind::input);
    if (!input) {
      messageMgr::warning(_getCursor(), message::inputargumentexpectedforattribute(_toMessage()));
      // The message is only a warning, but the flag is set as well, so code that asks errorFlag
      // treats the attribute as failed.
      errorFlag(true);
    }
  }
  stopCalculation();
}

// --- inline ------------------------------------------------------------------------------------

inlineArgumentAttribute* inlineArgumentAttribute::_new(basicTypes::argumentNumber argument, const eTerm* term,
                                                       const eTerm* sizeTermOpt) {
  // The size term may be null, for an attribute written without a size; calculateSizeTerm then
  // leaves the size as it was.
  return currentRegion().make<inlineArgumentAttribute>(term, argument, sizeTermOpt);
}

std::u16string inlineArgumentAttribute::_toMessage() const {
  return inlineSize::toMessage(inlineSize_,
                               sizeTerm_ ? std::optional(eTools::_term2Message(sizeTerm_)) : std::nullopt);
}

// A functor of a structure or union domain without type parameters; never a fact's functor.
bool inlineArgumentAttribute::isLegalAttribute(const eMemberDeclaration* declaration) const {
  if (!isKind(declaration, eMemberDeclaration::Kind::functor)) return false;
  const eFunctorInfo* functor = declaration->info->asFunctorInfo();
  // Both a missing functor info and a functor that has fact information are refused here, before
  // the domain is looked up.
  if (!functor || functor->_tryGet_FactInfo()) return false;
  const eMemberDeclaration* domain = functor->_tryGetDomain();
  eDomainInfo* info =
      domain && isKind(domain, eMemberDeclaration::Kind::domain) ? domain->info->asDomainInfo() : nullptr;
  // The same condition is put to the argument's type in checkInlinedArgumentType: functorless or
  // union, and no type parameters.
  return info && info->isFunctorlessOrUnion() && info->getArity() == 0;
}

void inlineArgumentAttribute::calculateSizeTerm() {
  // An absent size term returns here, ahead of the test of the size at the end, so leaving out the
  // size is not an error in itself.
  if (errorFlag() || !sizeTerm_) return;
  const eTerm* value = calculator(sizeTerm_);
  if (!value) {
    // With no value to point at, the error is placed at the size term as written; the two later
    // steps use the cursor of the calculated value instead.
    errorAndContinue(eTools::_getCursor_eTerm(sizeTerm_), message::noconstantexpression());
    return;
  }
  const eLiteral* literal = is<eTerm::constant>(value) ? as<eTerm::constant>(value).literal : nullptr;
  // A constant of another literal kind and a value that is no constant at all both give the same
  // message, that the expression is not integral.
  if (!literal || !is<eLiteral::integral>(literal)) {
    errorAndContinue(eTools::_getCursor_eTerm(value), message::notintegralexpression());
    return;
  }
  inlineSize_ =
      inlineSize::acceptSizeValue(as<eLiteral::integral>(literal).value, eTools::_getCursor_eTerm(value));
  if (!inlineSize_) errorFlag(true);
}

void inlineArgumentAttribute::checkInlinedArgumentType(const eTypeExpression* type) {
  // A formal name of the argument is looked through: the name's type is inlined.
  while (type && is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  const std::u16string_view name = typeNameText(type);
  const bool isText = name == u"string" || name == u"string8";
  // The two text types are recognised by name first, and no domain is looked up for them.
  eDomainInfo* domain = isText ? nullptr : domainOf(type);
  if (!isText && !(domain && domain->isFunctorlessOrUnion() && domain->getArity() == 0))
    return reportUnsupportedAttribute();
  // The second item is 2 for string and 1 for all other types, which covers string8 as well as
  // structures and unions.
  const inlineSize::inlinedType shape{isText, name == u"string" ? 2u : 1u,
                                      eTools::_typeExpression2Message(type),
                                      eTools::_getCursor_eTypeExpression(type)};
  // The size is handed over even when none was written, so whether this type needs one is decided
  // by checkSize.
  if (!inlineSize::checkSize(inlineSize_, shape, _getCursor())) errorFlag(true);
}

void inlineArgumentAttribute::onCalculate(const eMemberDeclaration* declaration) {
  if (!tryStartCalculation()) return;
  attribute::onCalculate(declaration);
  // The size has to be settled before the type is checked, because checkInlinedArgumentType reads
  // it; after a failed size the type is not looked at.
  calculateSizeTerm();
  if (!errorFlag())
    if (const eTypeExpression* type = _tryGetArgumentType_byMember(declaration))
      checkInlinedArgumentType(type);
  stopCalculation();
}

// --- formatstring and unknown ----------------------------------------------------------------------

formatStringAttribute* formatStringAttribute::_new(basicTypes::argumentNumber argument, const eTerm* term) {
  return currentRegion().make<formatStringAttribute>(term, eTools::_getCursor_eTerm(term), argument);
}

bool formatStringAttribute::isLegalAttribute(const eMemberDeclaration* declaration) const {
  if (!isPredicateOrConstructor(declaration) && !isKind(declaration, eMemberDeclaration::Kind::domain))
    return false;
  const auto* arrow = memberArrow(declaration);
  // The attribute needs an ellipsis in the arrow, and one of exactly this kind; a member without
  // an arrow type is refused too.
  return arrow && arrow->ellipsis && is<eEllipsisType::ellipsis>(arrow->ellipsis);
}

void formatStringAttribute::onGenerateUse_Arguments(const eTypeExpression* called, eList<eTerm> arguments) {
  // An attribute already found wrong checks no calls, so one mistake in the declaration does not
  // bring further messages at each use.
  if (errorFlag()) return;
  eTree::formatString::checkCall(argumentNumber(), called, arguments);
}

userArgumentAttribute* userArgumentAttribute::_new(basicTypes::argumentNumber argument, const eTerm* term) {
  return currentRegion().make<userArgumentAttribute>(term, eTools::_getCursor_eTerm(term), argument);
}

std::u16string userArgumentAttribute::_toMessage() const {
  // The message repeats the term as the user wrote it.
  return eTools::_term2Message(attributeTerm());
}

// The declaration is ignored, since an attribute of this class is reported as unknown wherever it
// stands; the scope variant below does the same for attributes met on a scope.
void userArgumentAttribute::initialSemantic(const eMemberDeclaration*) {
  reportUnknownAttribute();
  stopCalculation();
}

void userArgumentAttribute::initialSemanticScope(eScope*) {
  reportUnknownAttribute();
  stopCalculation();
}

} // namespace cvx::compiler
