// The interface predicates a class implementation supports and how: implemented with a local copy
// of the predicate's information, or inherited from a class (under its own name or through a
// resolution); the first clauses of implemented members.
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/scopeException.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree {

namespace {

// The predicate that stands for a supported member: a property's implementing predicate, the
// predicate information of any other member.
ePredicateInfo* predicateOfSupported(const eMemberDeclaration* member) {
  // The cast to ePropertyInfo relies on this test. For other members the result may be null, which
  // addSupportedPredicate drops.
  if (is<eMemberDeclaration::property>(member))
    return static_cast<ePropertyInfo*>(member->info)->_getImplementationPredicateInfo();
  return eTools::_tryGetPredicateInfo(member);
}

// Two informations denote one predicate when they copy the same original.
bool isSamePredicate(ePredicateInfo* a, ePredicateInfo* b) {
  // The address test settles the plain case; comparing originals also matches a local copy with
  // another copy of the same predicate.
  return a == b || a->originalPredicateInfo() == b->originalPredicateInfo();
}

// The information a predicates-from declaration copied the member's from, else its own.
eMemberInfo* originalInfoOf(const eMemberDeclaration* member) {
  // The result is the key of supportedpredicateclause_. Storing and searching must both go through
  // this function, or a clause recorded for a copied member would not be found through its
  // original.
  if (auto* predicate = eTools::_tryGetPredicateInfo(member)) {
    if (ePredicateInfo* from = predicate->_tryGetPredicatesFromOriginalInfo()) return from;
  }
  return member->info;
}

// A member without an owning scope counts as not owned by an interface, so its first clause is
// kept on its own information.
bool isOwnedByInterface(const eMemberDeclaration* member) {
  eScope* scope = member->info->getOwnScope();
  return scope && scope->_isInterfaceDefinition();
}

} // namespace

void eClassImplementationScope::addSupportedPredicate(const eMemberDeclaration* member,
                                                      supportedPredicateAttributes attributes) {
  ePredicateInfo* predicate = predicateOfSupported(member);
  // The null test must come first, as the two others use the predicate. An already known predicate
  // is dropped silently: the first registration decides, so one added as implemented stays so if
  // it is later added as inherited.
  if (!predicate || _tryGetSupportedPredicateAttributes(predicate) || predicate->isRetired()) return;
  // The copy is made after the filters, so a dropped member leaves none behind. Setting local here
  // is what lets later code read it after testing just the kind.
  if (attributes.kind == supportedPredicateAttributes::Kind::implemented)
    attributes.local = predicate->_mk_LocalCopyForInterfacePredicate(this);
  supportedpredicate_.push_back({predicate, attributes});
}

void eClassImplementationScope::addSupportedPredicate_Implemented(const eMemberDeclaration* member) {
  addSupportedPredicate(member, {supportedPredicateAttributes::Kind::implemented});
}

void eClassImplementationScope::addSupportedPredicate_Inherited(const eMemberDeclaration* member,
                                                                eClassDeclaration* from) {
  // The null values are the local copy, which an inherited predicate does not have, and the
  // resolution. Without a resolution, the predicate is looked for in the class under its own
  // identity.
  addSupportedPredicate(member, {supportedPredicateAttributes::Kind::inherited, nullptr, from, nullptr});
}

void eClassImplementationScope::addSupportedPredicate_InheritedByResolution(
    const eMemberDeclaration* member, eClassDeclaration* from, const eMemberDeclaration* resolution) {
  addSupportedPredicate(member, {supportedPredicateAttributes::Kind::inherited, nullptr, from, resolution});
}

const eClassImplementationScope::supportedPredicateAttributes*
eClassImplementationScope::_tryGetSupportedPredicateAttributes(ePredicateInfo* predicate) const {
  for (const supportedPredicate& s : supportedpredicate_) {
    // The pointer leads into the stored entry itself, not to a copy. The methods here use it at
    // once and do not keep it while entries are added.
    if (isSamePredicate(s.predicate, predicate)) return &s.attributes;
  }
  return nullptr;
}

bool eClassImplementationScope::isSupportedPredicateImplemented(ePredicateInfo* predicate) const {
  const supportedPredicateAttributes* a = _tryGetSupportedPredicateAttributes(predicate);
  return a && a->kind == supportedPredicateAttributes::Kind::implemented;
}

std::optional<std::pair<eClassDeclaration*, ePredicateInfo*>>
eClassImplementationScope::tryGetInheritedPredicateProperties(ePredicateInfo* predicate) const {
  const supportedPredicateAttributes* a = _tryGetSupportedPredicateAttributes(predicate);
  if (!a || a->kind != supportedPredicateAttributes::Kind::inherited) return std::nullopt;
  // The pair tells which class supplies the predicate and which of its predicates to use: the
  // resolution's if there is one, else the very information the caller passed in.
  return std::pair{a->from, a->resolvedTo ? predicateOfSupported(a->resolvedTo) : predicate};
}

void eClassImplementationScope::getInheritedSupportedPredicate_nd(
    eYield<ePredicateInfo*, eClassDeclaration*> yield) const {
  for (const supportedPredicate& s : supportedpredicate_) {
    // The kind is tested first, so implemented entries are passed over without calling yield, and
    // a false from yield ends the walk.
    if (s.attributes.kind == supportedPredicateAttributes::Kind::inherited &&
        !yield(s.predicate, s.attributes.from))
      return;
  }
}

cgen::TReferedEntity*
eClassImplementationScope::_getImplementedSupportedPredicateReferedEntity(ePredicateInfo* predicate) const {
  const supportedPredicateAttributes* a = _tryGetSupportedPredicateAttributes(predicate);
  if (!a || a->kind != supportedPredicateAttributes::Kind::implemented)
    raiseScopeInternalError(classNameText, u"getImplementedSupportedPredicateReferedEntity",
                            u"Implemented interface predicate not found: " +
                                std::u16string(predicate->originalName()) + u"/" +
                                std::u16string(1, char16_t(u'0' + predicate->getArity() % 10)));
  // The symbol belongs to the local copy, not to the interface's predicate, so that this class's
  // implementation has an entity of its own.
  return a->local->gen_GetReferedEntity();
}

ePredicateInfo*
eClassImplementationScope::_getInfoForImplementedInterfacePredicate(const eMemberDeclaration* member) const {
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  const supportedPredicateAttributes* a =
      predicate ? _tryGetSupportedPredicateAttributes(predicate) : nullptr;
  // A member that has no predicate information ends in the same error as a predicate that was
  // never registered as implemented.
  if (!a || a->kind != supportedPredicateAttributes::Kind::implemented)
    raiseScopeInternalError(classNameText, u"getInfoForImplementedInterfacePredicate",
                            u"Implemented interface predicate not found: " + eTools::_member2Message(member));
  return a->local;
}

void eClassImplementationScope::gen_PrepareInfoForImplementedInterfacePredicates() {
  for (const supportedPredicate& s : supportedpredicate_) {
    if (s.attributes.kind == supportedPredicateAttributes::Kind::implemented)
      s.predicate->update_LocalInfoForInterfacePredicate(*s.attributes.local);
  }
}

void eClassImplementationScope::setSupportedPredicateHaveClause(const eMemberDeclaration* member,
                                                                eClauseInfo* clause) {
  // Nothing checks for an earlier entry. If a member is recorded twice, the search below returns
  // the one stored first.
  supportedpredicateclause_.emplace_back(originalInfoOf(member), clause);
}

eClauseInfo*
eClassImplementationScope::_tryGetSupportedPredicateFirstClause(const eMemberDeclaration* member) const {
  const eMemberInfo* original = originalInfoOf(member);
  for (const auto& [predicate, clause] : supportedpredicateclause_) {
    if (predicate == original) return clause;
  }
  return nullptr;
}

void eClassImplementationScope::registerFirstClauseForMemberImplementation(const eMemberDeclaration* member,
                                                                           eClauseInfo* clause) {
  // An interface's member information is shared by the classes that implement it, so a clause
  // stored there would be overwritten by the next class. It goes into this implementation's own
  // list instead; other members keep it on their information.
  if (isOwnedByInterface(member))
    setSupportedPredicateHaveClause(member, clause);
  else
    member->info->localMemberFirstClauseOpt(clause);
}

eClauseInfo*
eClassImplementationScope::_tryGetImplementedMemberFirstClause(const eMemberDeclaration* member) const {
  // The same ownership test as at registration picks the place to read from. Changing one without
  // the other would lose the clauses.
  if (isOwnedByInterface(member)) return _tryGetSupportedPredicateFirstClause(member);
  return member->info->localMemberFirstClauseOpt();
}

bool eClassImplementationScope::isPropertyImplementedByFact(ePropertyInfo* property, eSymbol name) const {
  eFactInfo* fact = _tryGetFactVariableByName(name);
  // A fact of the right name is not enough; it must also be the implementation of this very
  // property. Without a fact of that name the answer is false.
  return fact && fact->isPropertyImplementation(property);
}

} // namespace cvx::compiler::eTree
