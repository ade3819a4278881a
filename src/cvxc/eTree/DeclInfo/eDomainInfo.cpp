// Domain information: constructors, the defining type, compound properties, type parameters and
// the external name.
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"

#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <string>

namespace cvx::compiler::eTree {

eDomainInfo* eDomainInfo::_new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                               const eTypeExpression* type, eList<attribute> attributes) {
  return currentRegion().make<eDomainInfo>(position, arity, name, scope, type, attributes);
}

eDomainInfo* eDomainInfo::_new_FactDB(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                      const eTypeExpression* type, eMemberKind kind) {
  eDomainInfo* info = _new(position, arity, name, scope, type);
  info->factDbKind_ = kind;
  return info;
}

eDomainInfo* eDomainInfo::_new_inline(const cursor& position, eText name, eScope* scope,
                                      const eTypeExpression* type, std::uint32_t size) {
  eDomainInfo* info = _new(position, 1, name, scope, type);
  info->inlinedSize_ = size;
  info->functorArity_.set(*info, 1, "functorArity");
  info->isFunctorless_ = true;
  info->browse_isOverloadedOrInternalName(true);
  return info;
}

eDomainInfo* eDomainInfo::_new_compound(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                        const eTypeExpression* type, std::int32_t functorCount,
                                        eList<attribute> attributes) {
  eDomainInfo* info = _new(position, arity, name, scope, type, attributes);
  if (!is<eTypeExpression::compoundtype>(type))
    messageMgr::internalErrorf(position, u"%s::%s: Compound type expected: '%s'", u"eDomainInfo",
                               u"new_compound", eTools::_typeExpression2Message(type));
  info->setCompoundProperties(type, functorCount);
  return info;
}

void eDomainInfo::setCompoundProperties(const eTypeExpression* type, std::int32_t functorCount) {
  functorArity_.set(*this, functorCount, "functorArity");
  if (functorCount == 1) {
    isFunctorless_ = true;
    return;
  }
  if (getArity() != 0) return;
  bool anyArguments = false;
  for (const eMemberDeclaration* functor : as<eTypeExpression::compoundtype>(type).functors)
    anyArguments = anyArguments || functor->info->getArity() > 0;
  if (!anyArguments) {
    isEnumeric_ = true;
    return;
  }
  for (const attribute* a : attributeList())
    if (a->isFunctorlessUnion()) isFunctorlessUnion_ = true;
}

void eDomainInfo::setSynonymType(const eTypeExpression* type) {
  checkFieldStore(*this, type, "kindandtype_db");
  kindAndType_ = kindAndType{domainKind::synonymtypeof, type};
}

const eTypeExpression* eDomainInfo::_tryGetSynonymType() const {
  return kindAndType_ && kindAndType_->kind == domainKind::synonymtypeof ? kindAndType_->type : nullptr;
}

void eDomainInfo::setSuperType(const eTypeExpression* type) {
  checkFieldStore(*this, type, "kindandtype_db");
  kindAndType_ = kindAndType{domainKind::subtypeof, type};
}

const eTypeExpression* eDomainInfo::_tryGetSuperType() const {
  return kindAndType_ && kindAndType_->kind == domainKind::subtypeof ? kindAndType_->type : nullptr;
}

void eDomainInfo::setUniqueType(const eTypeExpression* type) {
  if (kindAndType_)
    messageMgr::internalErrorf(_getCursor(), u"%s: Defining type already set", u"eDomainInfo::setUniqueType");
  checkFieldStore(*this, type, "kindandtype_db");
  kindAndType_ = kindAndType{domainKind::uniqueof, type};
}

bool eDomainInfo::setUnfolding_dt() {
  if (kindAndType_ || isUnfolding_) return false;
  isUnfolding_ = true;
  return true;
}

void eDomainInfo::setNumericProperties(const numericProperties& properties) {
  numeric_.set(*this, properties, "numericproperties_db");
}

void eDomainInfo::addParameter(const eTypeVariable* variable) {
  if (is<eTypeVariable::anonymous>(variable))
    messageMgr::internalError(as<eTypeVariable::anonymous>(variable).info->_getCursor(),
                              u"Anonymous type variable not allowed");
  const auto& named = as<eTypeVariable::name>(variable);
  for (const parameterEntry& e : parameters_) {
    const auto& other = as<eTypeVariable::name>(e.variable);
    if (other.variable.symbol == named.variable.symbol && other.isScopeParameter == named.isScopeParameter)
      return;
  }
  parameters_.add(*this, parameterEntry{variable, nextIndex_++}, "typelibraryindex_fact");
}

std::uint32_t eDomainInfo::_getTypeLibraryIndex(const eTypeVariable* variable) const {
  if (is<eTypeVariable::name>(variable)) {
    const auto& named = as<eTypeVariable::name>(variable);
    for (const parameterEntry& e : parameters_) {
      const auto& other = as<eTypeVariable::name>(e.variable);
      if (other.variable.symbol == named.variable.symbol && other.isScopeParameter == named.isScopeParameter)
        return e.index;
    }
  }
  const cursor position = is<eTypeVariable::name>(variable)
                              ? as<eTypeVariable::name>(variable).info->_getCursor()
                              : as<eTypeVariable::anonymous>(variable).info->_getCursor();
  messageMgr::internalErrorf(
      position, u"%s: '%s' is not a bound type variable", u"eDomainInfo::getTypeLibraryIndex",
      is<eTypeVariable::name>(variable) ? std::u16string(as<eTypeVariable::name>(variable).variable.text)
                                        : std::u16string(u"_"));
}

void eDomainInfo::typeParameters_nd(eYield<const eTypeVariable*> yield) const {
  for (const parameterEntry& e : parameters_)
    if (!yield(e.variable)) return;
}

std::u16string eDomainInfo::_gen_GetExternalName() const {
  std::u16string name = eMemberInfo::_gen_GetExternalName();
  name += u"$";
  for (char c : std::to_string(getArity())) name += char16_t(c);
  name += u"$domain$";
  return name;
}

void eDomainInfo::finish_compile1Source() {
  eMemberInfo::finish_compile1Source();
  typeLibraryEntity_ = nullptr;
}

void eDomainInfo::dumpFields(eInfoDump& out) const {
  eMemberInfo::dumpFields(out);
  out.flag("isSemanticDone", isSemanticDone_);
  out.flag("isEnumeric", isEnumeric_);
  if (const auto* n = functorArity_.peekValue())
    out.number("functorArity", *n);
  else
    out.unset("functorArity");
  out.number("inlinedSizeInTypeElements", inlinedSize_);
  out.number("effectiveAlignment", effectiveAlignment_);
  out.flag("isFunctorless", isFunctorless_);
  out.flag("isFunctorlessUnion", isFunctorlessUnion_);
  out.number("unionSizeInBytes", unionSize_);
  if (factDbKind_)
    out.number("factDbKind", static_cast<int>(*factDbKind_));
  else
    out.unset("factDbKind");
  if (kindAndType_) {
    out.number("domainKind", static_cast<int>(kindAndType_->kind));
    out.node("definingType", kindAndType_->type);
  } else {
    out.unset("definingType");
  }
  out.beginList("typeParameters", parameters_.size());
  for (const parameterEntry& e : parameters_) out.node("", e.variable);
  out.endList();
}

} // namespace cvx::compiler::eTree
