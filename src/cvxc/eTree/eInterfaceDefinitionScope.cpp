// Interface definitions: sections taken over from other interfaces, the interface domain, the
// ordered predicates and the look-up through supported interfaces.
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/Scope/scopeException.h"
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

const eMemberDeclaration* eInterfaceDefinitionScope::_getInterfaceDomain() const {
  if (!interfacedomain_)
    raiseScopeInternalError(classNameText, u"getInterfaceDomain", u"No interface domain: " + _message());
  return interfacedomain_;
}

void eInterfaceDefinitionScope::addPredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section) {
  predicatesorpropertiesfrom_.push_back(section);
}

namespace {

bool sameResolutionProperties(const ePredicateResolutionProperties* a,
                              const ePredicateResolutionProperties* b) {
  if (a->kind != b->kind) return false;
  if (!is<ePredicateResolutionProperties::predicateresolutionproperties>(a)) return true;
  const auto& x = as<ePredicateResolutionProperties::predicateresolutionproperties>(a);
  const auto& y = as<ePredicateResolutionProperties::predicateresolutionproperties>(b);
  return x.predicateOrFunction == y.predicateOrFunction && x.arity == y.arity && x.ellipsis == y.ellipsis;
}

bool sameResolution(const ePredicateResolution* a, const ePredicateResolution* b) {
  return a->info == b->info && a->name.symbol == b->name.symbol && a->name.text == b->name.text &&
         sameResolutionProperties(a->properties, b->properties);
}

// Structural equality: the same kind of section, equal scope expressions and equal resolutions.
bool sameSection(const ePredicatesOrPropertiesFrom* a, const ePredicatesOrPropertiesFrom* b) {
  if (a == b) return true;
  if (a->kind != b->kind || !scopeSupport::isSameScopeExpr(a->scope, b->scope) ||
      a->resolutions.size() != b->resolutions.size())
    return false;
  for (std::uint32_t i = 0; i < a->resolutions.size(); ++i) {
    if (!sameResolution(a->resolutions[i], b->resolutions[i])) return false;
  }
  return true;
}

} // namespace

void eInterfaceDefinitionScope::deletePredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section) {
  std::erase_if(predicatesorpropertiesfrom_,
                [&](const ePredicatesOrPropertiesFrom* s) { return sameSection(s, section); });
}

void eInterfaceDefinitionScope::updatePredicatesOrPropertiesFromList(const sectionUpdate& update) {
  for (const ePredicatesOrPropertiesFrom*& section : predicatesorpropertiesfrom_) section = update(section);
}

void eInterfaceDefinitionScope::_getPredicatesFrom_nd(
    eYield<const ePredicatesOrPropertiesFrom*> yield) const {
  for (std::size_t i = 0; i < predicatesorpropertiesfrom_.size(); ++i) {
    const ePredicatesOrPropertiesFrom* s = predicatesorpropertiesfrom_[i];
    if (is<ePredicatesOrPropertiesFrom::predicatesfrom>(s) && !yield(s)) return;
  }
}

void eInterfaceDefinitionScope::_getPropertiesFrom_nd(
    eYield<const ePredicatesOrPropertiesFrom*> yield) const {
  for (std::size_t i = 0; i < predicatesorpropertiesfrom_.size(); ++i) {
    const ePredicatesOrPropertiesFrom* s = predicatesorpropertiesfrom_[i];
    if (is<ePredicatesOrPropertiesFrom::propertiesfrom>(s) && !yield(s)) return;
  }
}

std::vector<const ePredicatesOrPropertiesFrom*> eInterfaceDefinitionScope::_getPredicatesFromList() const {
  std::vector<const ePredicatesOrPropertiesFrom*> sections;
  _getPredicatesFrom_nd([&](const ePredicatesOrPropertiesFrom* s) {
    sections.push_back(s);
    return true;
  });
  return sections;
}

std::vector<const ePredicatesOrPropertiesFrom*> eInterfaceDefinitionScope::_getPropertiesFromList() const {
  std::vector<const ePredicatesOrPropertiesFrom*> sections;
  _getPropertiesFrom_nd([&](const ePredicatesOrPropertiesFrom* s) {
    sections.push_back(s);
    return true;
  });
  return sections;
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

// The interface's own predicates, and for a property the predicate that implements it, in the
// order accepted; retired ones are left out.
void eInterfaceDefinitionScope::registerPredicateOrPropertryFromInterface(const eMemberDeclaration* member) {
  ePredicateInfo* predicate = nullptr;
  if (is<eMemberDeclaration::predicate>(member))
    predicate = static_cast<ePredicateInfo*>(member->info);
  else if (is<eMemberDeclaration::property>(member))
    predicate = static_cast<ePropertyInfo*>(member->info)->_getImplementationPredicateInfo();
  if (!predicate || predicate->isRetired()) return;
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
