// The qualification sections of a scope body, translated before its declarations: supports,
// inherits and open record scope expressions (c213 for the scope itself, c214 for a name listed
// before); predicates from and properties from go to the interface, resolve and delegate to the
// implementation (their own files).
#include "cvxc/y2eTranslator/y2eQualifierSections.h"

#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eScopeClasses.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::y2eTranslator {

namespace {

// The entries of one list by name, each name's entries in list order: a new entry is compared with
// the earlier ones of its name only, so that a long list is checked in time proportional to it.
class listedByName {
public:
  explicit listedByName(const std::vector<const eTree::eScopeExpr*>& listed) {
    for (const eTree::eScopeExpr* entry : listed) add(entry);
  }
  const std::vector<const eTree::eScopeExpr*>& of(eTree::eSymbol name) { return byName_[name]; }
  void add(const eTree::eScopeExpr* entry) { byName_[entry->name.symbol].push_back(entry); }

private:
  std::unordered_map<eTree::eSymbol, std::vector<const eTree::eScopeExpr*>> byName_;
};

// One rule for the three lists: no self reference, no name listed before, else appended.
void addScopeExpr_withCheck(eScope* scope, const eTree::eScopeExpr* reference, listedByName& listed,
                            const std::function<void(const eTree::eScopeExpr*)>& add) {
  if (ifScopeRefsToItself(scope, reference)) return;
  for (const eTree::eScopeExpr* earlier : listed.of(reference->name.symbol)) {
    if (!isEqual_eScopeExpr_byName(earlier, reference)) continue;
    messageMgr::warning(reference->info->_getCursor(),
                        message::duplnameinscopeslist(_scopeExpr2Message(reference)));
    messageMgr::seeAlso(earlier->info->_getCursor());
    return;
  }
  add(reference);
}

void translateSupportsList(yList<yScopeExpr> scopes, eScope* scope) {
  eTree::eScopeSupport& support = y2eTranslator::supportOf(scope);
  listedByName listed(support._getSupportedInterfaceList());
  for (const yScopeExpr* written : scopes)
    addScopeExpr_withCheck(scope, _translateScopeExpr(written), listed, [&](const eTree::eScopeExpr* e) {
      support.addSupportedInterface(e);
      listed.add(e);
    });
}

void addInheritedClasses(eClassImplementation* implementation, yList<yScopeExpr> scopes) {
  auto* scope = static_cast<eTree::eClassImplementationScope*>(implementation);
  std::vector<const eTree::eScopeExpr*> inherited;
  scope->_getInheritedClass_nd([&](const eTree::eScopeExpr* e) {
    inherited.push_back(e);
    return true;
  });
  listedByName listed(inherited);
  for (const yScopeExpr* written : scopes)
    addScopeExpr_withCheck(implementation, _translateScopeExpr(written), listed,
                           [&](const eTree::eScopeExpr* e) {
                             scope->addInheritedClass(e);
                             listed.add(e);
                           });
}

void translateOpenList(yList<yScopeExpr> scopes, eScope* scope) {
  eTree::eScopeSupport& support = y2eTranslator::supportOf(scope);
  listedByName listed(support._getOpenedScopeList());
  static const eTree::eSymbol root = runtime::InsertSymbol(u"\\");
  for (const yScopeExpr* written : scopes)
    addScopeExpr_withCheck(scope, _translateScopeExpr(written), listed, [&](const eTree::eScopeExpr* e) {
      support.addOpenedScope(e);
      if (e->name.symbol != root) listed.add(e); // "\\" opens a namespace, not a scope of the list
    });
}

eInterfaceDefinition* mustGetInterface(eScope* scope) {
  if (eInterfaceDefinition* interface = scope->_isInterfaceDefinition()) return interface;
  messageMgr::internalError(y2eTranslator::supportOf(scope).endScopeCursor(), u"Is not an interface");
}

eClassImplementation* mustGetImplementation(eScope* scope) {
  if (eClassImplementation* implementation = scope->_isClassImplementation()) return implementation;
  messageMgr::internalError(y2eTranslator::supportOf(scope).endScopeCursor(), u"Is not an implementation");
}

void translateScopeQualifierSection(const yScopeQualifierSection* section, eScope* scope) {
  using K = yScopeQualifierSection::Kind;
  switch (section->kind) {
  case K::supportedinterfaces:
    translateSupportsList(as<yScopeQualifierSection::supportedinterfaces>(section).scopes, scope);
    return;
  case K::inheritedclasses:
    addInheritedClasses(mustGetImplementation(scope),
                        as<yScopeQualifierSection::inheritedclasses>(section).scopes);
    return;
  case K::openedscopes:
    translateOpenList(as<yScopeQualifierSection::openedscopes>(section).scopes, scope);
    return;
  case K::predicatesfrom: {
    const auto& from = as<yScopeQualifierSection::predicatesfrom>(section);
    translatePredicatesOrPropertiesFromSectionContent(true, from.scope, from.entries,
                                                      mustGetInterface(scope));
    return;
  }
  case K::resolutions:
    translateResolutionList(as<yScopeQualifierSection::resolutions>(section).entries,
                            mustGetImplementation(scope));
    return;
  case K::delegations:
    addDelegations(mustGetImplementation(scope), as<yScopeQualifierSection::delegations>(section).entries);
    return;
  case K::propertiesfrom: {
    const auto& from = as<yScopeQualifierSection::propertiesfrom>(section);
    translatePredicatesOrPropertiesFromSectionContent(false, from.scope, from.entries,
                                                      mustGetInterface(scope));
    return;
  }
  }
}

} // namespace

void translateScopeQualifierSectionAll(yList<yScopeBodyItem> body, eScope* scope) {
  for (const yScopeBodyItem* item : body)
    if (is<yScopeBodyItem::scopequalifiersection>(item))
      translateScopeQualifierSection(as<yScopeBodyItem::scopequalifiersection>(item).section, scope);
}

bool ifScopeRefsToItself(eScope* scope, const eTree::eScopeExpr* reference) {
  if (!isEqual_byNameAndArity_eScopeExpr_eScope(reference, scope)) return false;
  messageMgr::warning(reference->info->_getCursor(),
                      message::scoperefstoitself(_scopeExpr2Message(reference)));
  return true;
}

} // namespace cvx::compiler::y2eTranslator
