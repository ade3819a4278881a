// Literals and conversions: each literal of a constant, a literal match or a case alternative is
// tested against the range of the type it meets (c224, c504); a constant converted between
// numeric domains is tested against the target's range; an explicit conversion that changes
// nothing is marked superfluous and reported once (c656). A predicate used as a value marks it
// used.
#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eSharedReports.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eSubtypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <cstdint>

namespace cvx::compiler::preGenerationCheck {

namespace {

using eTypeTools::typeKind;

const eTypeExpression* variableType(const eLocation* location) {
  return eTools::_getEVariableInfo(location)->_getType();
}

bool isInRange_NumericLiteral(const eTypeExpression* type, const eLiteral* literal) {
  const auto numeric = eTypeTools::tryGetNumericTypeProperties(type);
  return !numeric ||
         eTypeTools::isInRange_NumericProperties(numeric->unifyKind, *numeric->properties, literal);
}

bool isNotSuperfluousConversion2Pointer_byKind(typeKind kind) {
  return kind == typeKind::objectkind || kind == typeKind::stringkind || kind == typeKind::symbolkind ||
         kind == typeKind::string8kind || kind == typeKind::binarykind ||
         kind == typeKind::binarynonatomickind;
}

// A domain declared as a numeric range of its own, without a base type name.
bool isNumericSuperType_withoutBaseType(const eTypeExpression* type) {
  const eTypeExpression* effective = eTools::_getEffectiveType(type);
  if (!is<eTypeExpression::typename_>(effective)) return false;
  const eTypeName* name = as<eTypeExpression::typename_>(effective).name;
  if (!name->info->isDeclared()) return false;
  const eTypeExpression* super = name->info->domainInfo()->_tryGetSuperType();
  if (!super) return false;
  if (is<eTypeExpression::integraltype>(super))
    return as<eTypeExpression::integraltype>(super).base == nullptr;
  if (is<eTypeExpression::floattype>(super)) return as<eTypeExpression::floattype>(super).base == nullptr;
  return false;
}

bool checkSuperfluousFloatConversion_det(const eTypeExpression* source, const eTypeExpression* target) {
  const auto sourceKind = eTypeTools::_isBasicType(source);
  const auto targetKind = eTypeTools::_isBasicType(target);
  if (sourceKind == typeKind::realkind && eTypeTools::isFloatType_withSizeGreaterThanDWORD(target))
    return true;
  if (targetKind == typeKind::realkind && eTypeTools::is_FloatingPointType(source)) return true;
  return targetKind == typeKind::real32kind && eTypeTools::isFloat4Type(source);
}

bool checkSuperfluousNumericConversion_det(const eTypeExpression* source, const eTypeExpression* target,
                                           const eLiteral* literal) {
  if (is<eLiteral::integral>(literal)) {
    const auto numeric = eTypeTools::tryGetNumericTypeProperties(target);
    return eTypeTools::is_AnyIntegerUnsignedLiteral(source) && numeric &&
           numeric->properties->kind == eDomainInfo::numericProperties::Kind::integralproperties &&
           eTypeTools::isInRange_NumericProperties(numeric->unifyKind, *numeric->properties, literal);
  }
  if (is<eLiteral::float_>(literal))
    return !eTypeTools::is_BoxedType(source) && checkSuperfluousFloatConversion_det(source, target);
  return false;
}

bool isSuperScopeOf(const eTypeExpression* type, eInterfaceDefinition* interface) {
  eScope* scope = type ? eTypeTools::_tryGetScope_eTypeExpression(type) : nullptr;
  eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  return support && support->isSuperScope(interface);
}

} // namespace

void commonPass::visit_eLiteral(const eLiteral* literal) {
  eTermVisitorSupport::visit_eLiteral(literal);
  if (is<eLiteral::predicate>(literal))
    usageOfMember(as<eLiteral::predicate>(literal).selector->info->_getMemberDeclaration());
}

void commonPass::visit_constant(eTermInfo* info, const eLiteral* literal) {
  visit_eLiteral(literal);
  if (info->convertedValueKindOpt()) return; // the value of an unchecked conversion
  checkLiteralRange(info, _getType_ForVisitConstant(info), literal);
}

// A numeric literal that fits is passed by the answer kept for its domain; anything else (a range
// error, a real meeting an integral domain, a binary) takes the full check, which reports.
void commonPass::checkLiteralRange(eBaseInfo* info, const eTypeExpression* type, const eLiteral* literal) {
  if (numericLiteralFits(type, literal)) return;
  eTypeTools::check_eLiteral_IsInRange(info->_getCursor(), type, literal);
}

bool commonPass::numericLiteralFits(const eTypeExpression* type, const eLiteral* literal) {
  if (!is<eLiteral::integral>(literal) && !is<eLiteral::float_>(literal)) return false;
  eDomainInfo* domain = eTypeTools::_tryGetNamedDomainInfo(type);
  if (!domain) return true; // no numeric domain: nothing to check
  const std::optional<eTypeTools::numericTypeProperties> numeric = numericPropertiesOf(domain, type);
  if (!numeric) return true;
  // A real never fits an integral domain's properties, so it takes the full check.
  return eTypeTools::isInRange_NumericProperties(numeric->unifyKind, *numeric->properties, literal);
}

// The numeric properties depend on the named domain alone. Each constant has a type object of its
// own (a variable bound to the domain's type), so answers kept by type are never asked again;
// kept by domain, a unit's constants share a few.
std::optional<eTypeTools::numericTypeProperties>
commonPass::numericPropertiesOf(const eDomainInfo* domain, const eTypeExpression* type) {
  numericAnswer& kept =
      numericanswers_[(reinterpret_cast<std::uintptr_t>(domain) >> 4) % numericanswers_.size()];
  if (kept.domain != domain) kept = {domain, eTypeTools::tryGetNumericTypeProperties(type)};
  return kept.answer;
}

// Inside the value of a numeric constant its literals meet the constant's domain.
const eTypeExpression* commonPass::_getType_ForVisitConstant(eTermInfo* info) {
  const eMemberDeclaration* member = _tryGetMember_fromContext();
  if (member && is<eMemberDeclaration::constant>(member)) {
    const eTypeExpression* type = member->info->_getMayBeNormalizedType();
    if (eTypeTools::is_NumericType(type)) return type;
  }
  return info->_getContextType();
}

void commonPass::visit_literalMatch(eUnifyTermInfo* info, const eLocation* matched, const eLiteral* literal) {
  visit_eLocation(matched);
  visit_eLiteral(literal);
  checkLiteralRange(info, variableType(matched), literal);
}

// Every range error of a case is placed at the case term, one per offending literal.
void commonPass::visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                  const eTerm* otherwise) {
  eTermVisitorSupport::visit_commonCase(info, value, cases, otherwise);
  const eTypeExpression* type = variableType(value);
  for (const eCaseMatch* match : cases) {
    if (!is<eMatch::matchliteral>(match->match)) continue;
    const eLiteral* literal = as<eMatch::matchliteral>(match->match).literal;
    visit_eLiteral(literal);
    checkLiteralRange(info, type, literal);
  }
}

void commonPass::visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                           const eTerm* term) {
  visit_eTerm(term);
  visit_eTypeExpression(type);
  const eTypeExpression* source = eTools::_getContextType(term);
  if (conversionCheckIsNeeded(info, type, source, term) && isSuperfluousConversion(info, source, type, term))
    eTools::reportSuperfluousConversion(*info, type, source);
}

bool commonPass::conversionCheckIsNeeded(eConversionInfo* info, const eTypeExpression* target,
                                         const eTypeExpression* source, const eTerm* term) {
  if (eTypeTools::is_BoxedType(target)) return false;
  if (eTypeTools::is_NumericType(target) && eTypeTools::is_NumericType(source)) {
    const eLiteral* value = eTools::_tryGetConstantValue_eTerm(term);
    eFormulaInfo* termInfo = eTools::_tryGetTermInfo(term);
    const bool unchecked = termInfo && termInfo->convertedValueKindOpt() == conversionKind::ck_unchecked;
    if (value && !unchecked && !checkNumericConversion_Literal_det(info, target, value)) return false;
  }
  return info->isExplicitConversion() && info->getConversionKind() != conversionKind::ck_unchecked &&
         !info->isSuperfluousConversion();
}

bool commonPass::checkNumericConversion_Literal_det(eConversionInfo* info, const eTypeExpression* target,
                                                    const eLiteral* value) {
  if (is<eLiteral::integral>(value) && eTypeTools::is_FloatingPointType(target))
    value = mkLiteral::float_(
        compileTimeIntSupport::_compilerInt2Float(as<eLiteral::integral>(value).value.value));
  if (isInRange_NumericLiteral(target, value) || info->getConversionKind() == conversionKind::ck_unchecked)
    return true;
  eTypeTools::error_ValueIsOutOfRange(info->_getCursor(), target, eTools::_literal2Message(value));
  return false;
}

bool commonPass::isSuperfluousConversion(eConversionInfo* info, const eTypeExpression* source,
                                         const eTypeExpression* target, const eTerm* term) {
  if (eTypeTools::isSuperfluousConversion(source, target, term)) return true;
  if (eTypeTools::isConversionNeeded(source, target))
    return checkSuperfluousConversion_det(info, source, target, term);
  if (!eTypeTools::is_BoxedType(source)) return isSuperfluousConversion_notBoxed(source, target, term);
  return false;
}

bool commonPass::isSuperfluousConversion_notBoxed(const eTypeExpression* source,
                                                  const eTypeExpression* target, const eTerm* term) {
  for (const visitorContext* context = visitorcontext_; context; context = context->outer) {
    if (!context->boundLocation) continue;
    if (eTools::isEqual_eTypeExpression(eTools::_getType_eLocation(context->boundLocation), source))
      return true;
    break; // only the innermost bind
  }
  const std::optional<typeKind> targetKind = eTypeTools::_isBasicType(target);
  if (!targetKind) return false;
  if (const eTypeExpression* super = eTypeTools::_tryGetUniqueImmediateSuperType(source))
    if (!isNumericSuperType_withoutBaseType(super)) return false;
  const auto sourceNumeric = eTypeTools::tryGetNumericTypeProperties(source);
  const auto targetNumeric = eTypeTools::tryGetNumericTypeProperties(target);
  if (sourceNumeric && targetNumeric) {
    if (sourceNumeric->unifyKind != targetNumeric->unifyKind) return false;
    if (eFormulaInfo* info = eTools::_tryGetTermInfo(term)) info->resetTypeAndContextType(target);
    return true;
  }
  if (*targetKind == typeKind::pointerkind)
    return !eTypeTools::is_UniversalType(source) &&
           !isNotSuperfluousConversion2Pointer_byKind(eTypeTools::_getTypeKind(source));
  return true;
}

// A needed conversion: of a constant that already fits the target, or of an object to one of
// its super-interfaces.
bool commonPass::checkSuperfluousConversion_det(eConversionInfo* info, const eTypeExpression* source,
                                                const eTypeExpression* target, const eTerm* term) {
  if (is<eTerm::constant>(term)) {
    const bool superfluous =
        checkSuperfluousNumericConversion_det(source, target, as<eTerm::constant>(term).literal);
    // Only a superfluous conversion gives the constant the target type: a needed one (a checked
    // conversion of 3.5) keeps the constant's own type for the conversion code.
    if (superfluous) as<eTerm::constant>(term).info->resetTypeAndContextType(target);
    return superfluous;
  }
  eInterfaceDefinition* interface = eTypeTools::_tryGetInterface_eTypeExpression(target);
  if (!interface || !isSuperScopeOf(source, interface)) return false;
  return !info->saveSourceTypeOpt() || isSuperScopeOf(info->saveSourceTypeOpt(), interface);
}

} // namespace cvx::compiler::preGenerationCheck
