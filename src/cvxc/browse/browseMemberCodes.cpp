/*
 * Turns members of the semantic tree into the numbers and names that browse records carry.
 * Predicates and clauses share predicateBitsInner for the bits both records have;
 * _predicate_2_predBits and _clause_2_predBits then add the local bit under different conditions,
 * and the clause also its delegated bit. _tryGetArrowType sees through a named predicate domain,
 * so a predicate typed by such a name can get the same bits as one with the arrow type written
 * out. No function keeps state between calls.
 */
#include "cvxc/browse/browseMemberCodes.h"

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <array>

namespace cvx::compiler::browse {

using namespace eTree;

namespace {

// A predicate whose info says it wraps a constructor gets the same bit as a declared constructor,
// so the two look alike in the records.
std::uint8_t constructorBit(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::constructor>(member)) return predicateBit::constructor;
  if (is<eMemberDeclaration::predicate>(member))
    if (const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member))
      if (predicate->isWrapConstructor()) return predicateBit::constructor;
  return 0;
}

std::uint8_t objectMemberBit(const eMemberDeclaration* member) {
  return eTools::is_ObjectMember(member) ? predicateBit::objectMember : 0;
}

std::uint8_t overloadedBit(const eMemberInfo& member) {
  return member.browse_isOverloadedOrInternalName() ? predicateBit::overloadedOrInternal : 0;
}

// Gives 0x40 alone for a property without inverse flow, 0xC0 with it, and 0 when the predicate
// implements no property.
std::uint8_t propertyImplementationBits(const ePredicateInfo& predicate) {
  const ePropertyInfo* property = predicate.implementationOfPropertyOpt();
  if (!property) return 0;
  return property->inversedFlowPropertyExists()
             ? predicateBit::implementsProperty | predicateBit::inverseFlowProperty
             : predicateBit::implementsProperty;
}

// A clone made via anyflow may have no clause of its own, so the original predicate's clauses
// count for it too; originalPredicateInfo must be set for such a clone.
bool localEntityHasClause(const ePredicateInfo& predicate) {
  if (predicate.localMemberFirstClauseOpt()) return true;
  return predicate.isClonedViaAnyFlow() && predicate.originalPredicateInfo()->localMemberFirstClauseOpt();
}

// Constructor, object-member and, with an arrow type, ellipsis, property and overloaded bits.
std::uint8_t predicateBitsInner(const eMemberDeclaration* member) {
  std::uint8_t bits = constructorBit(member) | objectMemberBit(member);
  const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  // The constructor and object-member bits survive without predicate info or an arrow type; the
  // ellipsis, property and overloaded bits need both.
  if (!predicate) return bits;
  const eTypeExpression* arrow = _tryGetArrowType(predicate->originalType());
  if (!arrow) return bits;
  if (is<eFlowPattern::flowpatternwithellipsis>(as<eTypeExpression::arrowtype>(arrow).flowPattern))
    bits |= predicateBit::ellipsis;
  return bits | propertyImplementationBits(*predicate) | overloadedBit(*predicate);
}

} // namespace

std::uint8_t _predicate_2_predBits(const eMemberDeclaration* member) {
  std::uint8_t bits = predicateBitsInner(member);
  if (const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member))
    if (predicate->isLocal() && localEntityHasClause(*predicate)) bits |= predicateBit::localWithClauses;
  return bits;
}

std::uint8_t _clause_2_predBits(const eClauseInfo& clause, const eMemberDeclaration* member) {
  std::uint8_t bits = predicateBitsInner(member);
  if (clause.isDelegate()) bits |= predicateBit::delegated;
  // The caller already holds a clause, so being local is enough here and no clause is searched
  // for.
  if (eTools::_getMemberInfo(member)->isLocal()) bits |= predicateBit::localWithClauses;
  return bits;
}

std::uint8_t _property_2_predBits(const eMemberDeclaration* member) {
  std::uint8_t bits = objectMemberBit(member);
  if (is<eMemberDeclaration::property>(member)) {
    const auto* property = static_cast<const ePropertyInfo*>(member->info);
    if (property->inversedFlowPropertyExists())
      bits |= predicateBit::inverseFlowProperty | overloadedBit(*property);
  }
  return bits;
}

std::uint8_t _fact_2_factBits(const eFactInfo& fact) {
  bool implementsProperty = false;
  // Only whether the callback runs matters: its arguments are ignored, and without a call the
  // result stays 0.
  fact.tryGetImplementedProperty_nd([&](ePredicateInfo*, typeSubstitution*, eClauseInfo*) {
    implementsProperty = true;
    return false;
  });
  return implementsProperty ? predicateBit::implementsProperty : 0;
}

std::uint8_t _getDomainKind(const eDomainInfo& domain, const eTypeExpression* type) {
  std::uint8_t kind = 1;
  // Fact databases are tested before the form of the type, so a class fact database gives 2 even
  // when `type` is an object type.
  if (domain.isClassFactDB())
    kind = 2;
  else if (domain.isFactDB())
    kind = 4;
  else if (is<eTypeExpression::objecttype>(type))
    kind = 3;
  else if (is<eTypeExpression::arrowtype>(type))
    kind = 6;
  // The top bit is free because the kinds stay below 8: an overloaded object type gives 3 + 0x80 =
  // 0x83.
  return domain.browse_isOverloadedOrInternalName() ? kind + 0x80 : kind;
}

std::uint8_t _predicateMode_2_factMode(basicTypes::predicateMode mode, const eFactInfo& fact) {
  switch (mode) {
  case basicTypes::predicateMode::pm_procedure:
    return fact.isFactVariable() ? 4 : 1;
  case basicTypes::predicateMode::pm_determ:
    return 2;
  default:
    return 3;
  }
}

std::uint8_t _predicateMode_2_predMode2(basicTypes::predicateMode mode) {
  // The enumerator's own value is written, so reordering the enumeration changes the records.
  return static_cast<std::uint8_t>(mode);
}

std::uint8_t _eCallingConvention_2_CallingConvention2(eCallingConvention convention) {
  switch (convention) {
  case eCallingConvention::cc_ravave:
    return 1;
  case eCallingConvention::cc_c:
    return 2;
  case eCallingConvention::cc_apicall:
    return 4;
  case eCallingConvention::cc_stdcall:
  case eCallingConvention::cc_nocall:
    break;
  }
  return 3;
}

std::uint8_t _eFlow_2_flowKind(const eFlow* flow) {
  if (is<eFlow::input>(flow)) return flowKind::input;
  if (is<eFlow::output>(flow)) return flowKind::output;
  return flowKind::compound;
}

std::uint8_t _getProperty_flowKind(const ePropertyInfo& property) {
  return property.isReadOnly() ? flowKind::output : flowKind::input;
}

std::uint32_t _machineRegister_2_registerID(std::int32_t machineRegister) {
  // Positions in the debugger's thread context, counted from its edi field.
  static constexpr std::array<std::uint32_t, 8> ids{5, 4, 3, 2, 10, 6, 1, 0};
  // Both bounds are tested before the table is read, and the read below relies on the error call
  // not returning. Register 0 gives 5, register 4 gives 10 and register 7 gives 0.
  if (machineRegister < 0 || machineRegister >= static_cast<std::int32_t>(ids.size()))
    messageMgr::internalErrorf(basicTypes::_createPredefinedCursor(), u"%s: Illegal register number %d",
                               std::u16string(u"browse_common::machineRegister_2_registerID"),
                               machineRegister);
  return ids[static_cast<std::size_t>(machineRegister)];
}

bool isInternalMemberName(std::u16string_view name) {
  return name.find(u'@') != std::u16string_view::npos || eTools::isUndescoredName(name);
}

bool isInternalOrRetiredMember(const eMemberDeclaration* member) {
  const eMemberInfo* info = eTools::_getMemberInfo(member);
  if (info->isInternal() || info->isRetired()) return true;
  return isInternalMemberName(member->name->name.text);
}

std::u16string _transformName_IfInternal(std::u16string name) {
  // accelerate the common case: internal names start with "$"
  if (name.empty() || name.front() != u'$') return name;
  if (name == u"$integerUnsignedLiteral") return u"unsigned";
  if (name == u"$integerUnsigned64Literal") return u"unsigned64";
  if (name == u"$symbolStringLiteral") return u"string";
  return name;
}

std::pair<std::u16string, std::uint32_t> getScopeNameAndArity_eMemberInfo(const eMemberInfo& member) {
  eScope* scope = member.getOwnScope();
  if (!scope) return {u"", 0};
  return {scope->_message(), scope->parameterList().size()};
}

std::pair<std::u16string, std::uint32_t> getScopeNameAndArity_eTypeName(const eTypeNameInfo& name) {
  // An undeclared name and a domain without its own scope give the same empty answer, so callers
  // cannot tell them apart.
  if (const eDomainInfo* domain = _tryGetDomainInfo_TNI(name))
    return getScopeNameAndArity_eMemberInfo(*domain);
  return {u"", 0};
}

const eTypeExpression* _tryGetArrowType(const eTypeExpression* type) {
  if (!type) return nullptr;
  if (is<eTypeExpression::arrowtype>(type)) return type;
  if (!is<eTypeExpression::typename_>(type)) return nullptr;
  const eTypeName* name = as<eTypeExpression::typename_>(type).name;
  if (!name->info) return nullptr;
  const eDomainInfo* domain = _tryGetDomainInfo_TNI(*name->info);
  if (!domain) return nullptr;
  const eTypeExpression* base = domain->_tryGetBaseType();
  // Looks through one name only: when the base type is itself a type name the answer is null, and
  // predicateBitsInner then leaves out the ellipsis, property and overloaded bits.
  return base && is<eTypeExpression::arrowtype>(base) ? base : nullptr;
}

eDomainInfo* _tryGetDomainInfo_TNI(const eTypeNameInfo& name) {
  return name.isDeclared() ? name.domainInfo() : nullptr;
}

} // namespace cvx::compiler::browse
