// Interface definitions: sections taken over from other interfaces, the interface domain, the
// ordered predicates and the look-up through supported interfaces.
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::eTree {

eInterfaceDefinitionScope::eInterfaceDefinitionScope(const eScopeExpr* scope, const cursor& endCursor,
                                                     bool monitor)
    : eScopeBase(scope, endCursor, monitor), predicatesorpropertiesfrom_(support().memory()),
      orderedpredicate_(support().memory()) {}

eInterfaceDefinitionScope* eInterfaceDefinitionScope::_new(const eScopeExpr* scope, const cursor& endCursor) {
  return currentRegion().make<eInterfaceDefinitionScope>(scope, endCursor, false);
}

eInterfaceDefinitionScope* eInterfaceDefinitionScope::_new_monitor(const eScopeExpr* scope,
                                                                   const cursor& endCursor) {
  return currentRegion().make<eInterfaceDefinitionScope>(scope, endCursor, true);
}

std::optional<eMemberKind> eInterfaceDefinitionScope::_tryGetMonitorKind() const {
  if (isMonitor()) return eMemberKind::objectmember;
  return std::nullopt;
}

void eInterfaceDefinitionScope::finish_compile1Source() {
  support().finish_compile1Source();
  recursionFlag_ = 0;
  if (interfacedomain_ && is<eMemberDeclaration::domain>(interfacedomain_))
    interfacedomain_->info->finish_compile1Source();
  for (ePredicateInfo* predicate : orderedpredicate_) predicate->finish_compile1Source();
  if (indexedMethodStore_) indexedMethodStore_->finish_compile1Source();
}

void eInterfaceDefinitionScope::makeIndexesAll() {
  if (!indexedMethodStore_) indexedMethodStore::_create(this);
}

void eInterfaceDefinitionScope::setInterfaceDomain(const eMemberDeclaration* domain) {
  if (interfacedomain_) raiseFieldAlreadySet("interfacedomain", classNameText);
  interfacedomain_ = domain;
}

const eMemberDeclaration* eInterfaceDefinitionScope::_tryGetInterfaceDomain() const {
  return interfacedomain_;
}

void eInterfaceDefinitionScope::addPredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section) {
  predicatesorpropertiesfrom_.push_back(section);
}

void eInterfaceDefinitionScope::deletePredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section) {
  std::erase(predicatesorpropertiesfrom_, section);
}

void eInterfaceDefinitionScope::_getPredicatesOrPropertiesFrom_nd(
    eYield<const ePredicatesOrPropertiesFrom*> yield) const {
  for (std::size_t i = 0; i < predicatesorpropertiesfrom_.size(); ++i) {
    if (!yield(predicatesorpropertiesfrom_[i])) return;
  }
}

void eInterfaceDefinitionScope::_getOrderedPredicate_nd(eYield<ePredicateInfo*> yield) const {
  for (std::size_t i = 0; i < orderedpredicate_.size(); ++i) {
    if (!yield(orderedpredicate_[i])) return;
  }
}

// The interface's own predicates in the order accepted, retired ones left out. (The predicate
// that implements a property joins here with the property information.)
void eInterfaceDefinitionScope::registerPredicateOrPropertryFromInterface(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return;
  auto* predicate = static_cast<ePredicateInfo*>(member->info);
  if (predicate->isRetired()) return;
  orderedpredicate_.push_back(predicate);
}

declSubstList eInterfaceDefinitionScope::_lookUpDS_internal(typeSubstitution* t, const lookUpIdent& i) {
  return support()._lookUpDS_supports(t, i);
}

bool eInterfaceDefinitionScope::_lookUpDS_inscope_and_supports_nd(typeSubstitution* t, const lookUpIdent& i,
                                                                  eYield<const declSubstEntry&> yield) {
  return support()._lookUpDS_inScopeOnly_nd_base(t, i, yield) && support()._lookUpDS_supports_nd(t, i, yield);
}

declSubstList eInterfaceDefinitionScope::_lookUpDS_qualified_internal(typeSubstitution* t,
                                                                      const lookUpIdent& i) {
  declSubstList inherited = _lookUpDS_internal(t, i);
  inherited.filter([](const declSubstEntry& e) {
    return is<eMemberDeclaration::predicate>(e.declaration) ||
           is<eMemberDeclaration::property>(e.declaration);
  });
  return scopeSupport::_unionDS(support()._lookUpDS_inScopeOnly(t, i), inherited);
}

} // namespace cvx::compiler::eTree
