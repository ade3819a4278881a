// Inheritance of interface members and the report of ambiguous inheritance.
#include "cvxc/MemberSemantics/predicateInheritance.h"

#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/MemberSemantics/predicateResolutions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <algorithm>

namespace cvx::compiler::predicateInheritance {

using namespace eTree;

namespace {

// Gives null when the expression, its information or the scope behind it is absent, so callers can
// pass an unresolved expression and test only the result.
eScope* scopeOfExpr(const eScopeExpr* expr) {
  return expr && expr->info ? expr->info->_tryGetScope() : nullptr;
}

// The scope is the interface or supports it, directly or further up.
bool supportsInterface(eScope* scope, eScope* interface) {
  if (scope == interface) return true;
  bool found = false;
  predicateLookUp::_getSupportedScopeAll_nd(scope, [&](eScope* supported) {
    // Overwritten at each step, which is sound only because the enumeration stops as soon as it
    // becomes true.
    found = supported == interface;
    return !found;
  });
  return found;
}

bool isClassSupportsInterface(const eScopeExpr* inherited, eScope* interface,
                              const eMemberDeclaration* member) {
  // A null class stays null through the cast, so testing afterwards is enough. An expression that
  // names no class never supports the interface.
  auto* declaration = static_cast<eClassDeclarationScope*>(eTools::_tryScopeExpr2Class(inherited));
  if (!declaration) return false;
  // The first way to qualify: the interface of the constructed objects is the wanted one or
  // supports it. If this holds, the single member is not looked at.
  if (eInterfaceDefinition* construction = declaration->_tryGetConstructionInterfaceDefinition())
    if (supportsInterface(construction, interface)) return true;
  // The second way: the class itself declares an object member of this name which is the very
  // member or a clone from the same origin. The request leaves arity open and is silent, since a
  // miss here is an ordinary answer and the identity test below does the real selection.
  const eScope::lookUpIdent request{
      member->name->name.symbol, noArity,
      eScope::lookUpKind::nodomain(eScope::returnKind::nomatterreturnkind,
                                   eScope::parenthesesKind::nomatterparentheskind,
                                   eScope::isObjectKind::objectkind),
      eScope::reportError::silent()};
  for (const eMemberDeclaration* found : declaration->_lookUp_inScopeOnly(request))
    if (found == member || eTools::arePredicatesFromClones(found, member)) return true;
  return false;
}

// Collects the scopes the resolutions prescribe as the source of this member; an empty result
// means no restriction. Resolutions naming the member take precedence over those for a whole
// interface. With an interface resolution to A and a resolution of p to B, p yields B alone, while
// the other members of the interface yield A.
std::vector<eScope*> resolvesFor(eClassImplementation* implementation, eScope* interface,
                                 const eMemberDeclaration* member) {
  const auto resolutions = static_cast<eClassImplementationScope*>(implementation)->_getResolutionList();
  std::vector<eScope*> resolves;
  for (const eResolution* resolution : resolutions) {
    const eScopeExpr* from = nullptr;
    if (is<eResolution::fromscopepredicateresolution>(resolution))
      from = as<eResolution::fromscopepredicateresolution>(resolution).from;
    else if (is<eResolution::renamepredicateresolution>(resolution))
      from = as<eResolution::renamepredicateresolution>(resolution).from;
    // Kinds other than from-scope and rename leave this null and name no class to inherit from,
    // external resolutions among them.
    if (!from) continue;
    if (predicateResolutions::isResolutionOfPredicateOrProperty(
            eTools::_tryGetPredicateResolution(resolution), member))
      resolves.push_back(scopeOfExpr(from));
  }
  if (!resolves.empty()) return resolves;
  for (const eResolution* resolution : resolutions) {
    if (!is<eResolution::interfaceresolution>(resolution)) continue;
    const auto& entry = as<eResolution::interfaceresolution>(resolution);
    eScope* resolved = scopeOfExpr(entry.interface);
    // A resolution for an interface also covers the interfaces it supports. If i2 supports i1, a
    // resolution for i2 applies to the members of i1 too.
    if (resolved && supportsInterface(resolved, interface)) resolves.push_back(scopeOfExpr(entry.from));
  }
  return resolves;
}

std::u16string memberText(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::property>(member))
    return eTools::_property2Message(static_cast<const ePropertyInfo*>(member->info));
  return eTools::_member2Message(member);
}

} // namespace

void ambiguityRegistry::registerAmbiguity(eScope* interface, const eMemberDeclaration* member,
                                          const std::vector<const eScopeExpr*>& candidates) {
  // A single candidate is no ambiguity, so callers may pass their list without counting it first.
  if (candidates.size() < 2 || !eTools::_tryGetPredicateOrPropertyPredicateInfo(member)) return;
  member->info->errorFlag(true);
  // Only the first two candidates are kept; with three or more possible classes the message still
  // names two.
  const ambiguityInfo entry{member, candidates[0], candidates[1]};
  const auto found = std::find_if(interfaces_.begin(), interfaces_.end(),
                                  [&](const interfaceAmbiguities& a) { return a.interface == interface; });
  if (found == interfaces_.end()) {
    interfaces_.push_back({interface, {entry}});
    return;
  }
  // The group is moved out before the erase, which invalidates the iterator, and goes back in at
  // the end. Groups are therefore reported in the order of their latest entry: after A, B and A
  // again, B comes before A.
  interfaceAmbiguities moved = std::move(*found);
  interfaces_.erase(found);
  moved.entries.push_back(entry);
  interfaces_.push_back(std::move(moved));
}

void ambiguityRegistry::reportAmbiguityErrorAll(eClassImplementation* implementation) {
  // The registry is emptied before anything is reported, so a repeated call reports nothing twice.
  const std::vector<interfaceAmbiguities> all = std::move(interfaces_);
  interfaces_.clear();
  for (const interfaceAmbiguities& a : all) {
    // Up to three ambiguities are reported one by one. From four on, a single error for the
    // interface replaces them, with the two classes of the first entry as the example.
    if (a.entries.size() > 3) {
      const ambiguityInfo& first = a.entries.front();
      messageMgr::errorAndContinue(
          eTools::_getCursor_eScopeExpr(first.second),
          message::ambiguousinterfaceinheritance(a.interface->_message(), implementation->_message(),
                                                 eTools::_scopeExpr2Message(first.first),
                                                 eTools::_scopeExpr2Message(first.second)));
      messageMgr::seeAlso(eTools::_getCursor_eScopeExpr(first.first));
      messageMgr::seeAlso(a.interface->_getCursor());
      continue;
    }
    for (const ambiguityInfo& entry : a.entries) {
      messageMgr::errorAndContinue(eTools::_getCursor_eScopeExpr(entry.second),
                                   message::ambiguouspredicateorpropertyinheritance(
                                       memberText(entry.member), implementation->_message(),
                                       eTools::_scopeExpr2Message(entry.first),
                                       eTools::_scopeExpr2Message(entry.second)));
      messageMgr::seeAlso(eTools::_getCursor_eScopeExpr(entry.first));
      messageMgr::seeAlso(entry.member->info->_getCursor());
    }
  }
}

const eScopeExpr* _tryGetInheritForInterfacePredicateOrProperty(eClassImplementation* implementation,
                                                                eScope* interface,
                                                                const eMemberDeclaration* member,
                                                                ambiguityRegistry& ambiguities) {
  std::vector<const eScopeExpr*> classes;
  for (const eScopeExpr* inherited :
       static_cast<eClassImplementationScope*>(implementation)->_getInheritedClassList())
    if (isClassSupportsInterface(inherited, interface, member)) classes.push_back(inherited);
  if (classes.empty()) return nullptr;
  // Asked only once some class qualifies, so the resolutions are not searched for members that no
  // class could supply.
  const std::vector<eScope*> resolves = resolvesFor(implementation, interface, member);
  std::vector<const eScopeExpr*> candidates;
  for (const eScopeExpr* candidate : classes)
    if (resolves.empty() ||
        std::find(resolves.begin(), resolves.end(), scopeOfExpr(candidate)) != resolves.end())
      candidates.push_back(candidate);
  // Reached when the resolutions point only to classes that do not qualify. The member then counts
  // as not inherited, even though other classes could have supplied it.
  if (candidates.empty()) return nullptr;
  // With classes A and B and no resolution, both remain, the ambiguity is noted and A is returned,
  // being first in the inheritance list. If a resolution names B, only B remains, nothing is noted
  // and B is returned.
  ambiguities.registerAmbiguity(interface, member, candidates);
  return candidates.front();
}

} // namespace cvx::compiler::predicateInheritance
