// Phase 5: every scope of the pass gets its scope lists and the types of its members boxed in
// place, lists keeping their order; each predicate records its own type variables (reverse
// order of first occurrence; a constructor's are followed by its scope's parameters reversed).
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

#include <vector>

namespace cvx::compiler::boxDeclaration {

using namespace eTree;
using namespace typeBoxing;

namespace {

using variableList = std::vector<const eTypeVariable*>;

// Replaces the scope lists and member types of each scope in a pass by boxed ones. boxDeclaration
// gathers the scopes and gives them one by one to boxScope, which does the scope's own lists first
// and then its members. The small helpers rebuild one list element around its boxed scope
// expressions and carry the other fields over. For predicates and properties, the type variables
// met while boxing are collected on the way and stored on the member's info together with the new
// type.
const ePredicatesOrPropertiesFrom*
_boxPredicatesOrPropertiesFrom(const ePredicatesOrPropertiesFrom* section) {
  const eScopeExpr* scope = _boxScopeExpr(section->scope);
  if (is<ePredicatesOrPropertiesFrom::propertiesfrom>(section))
    return mkPredicatesOrPropertiesFrom::propertiesfrom(scope, section->resolutions);
  return mkPredicatesOrPropertiesFrom::predicatesfrom(scope, section->resolutions);
}

const eDelegation* _boxDelegation(const eDelegation* delegation) {
  // Other kinds of delegation keep their node; only this one is rebuilt, around its boxed
  // interface.
  if (!is<eDelegation::interfacedelegation>(delegation)) return delegation;
  const auto& d = as<eDelegation::interfacedelegation>(delegation);
  return mkDelegation::interfacedelegation(d.position, _boxScopeExpr(d.interface), d.object);
}

const eResolution* _boxResolution(const eResolution* resolution) {
  switch (static_cast<eResolution::Kind>(resolution->kind)) {
  case eResolution::Kind::interfaceresolution: {
    const auto& r = as<eResolution::interfaceresolution>(resolution);
    return mkResolution::interfaceresolution(_boxScopeExpr(r.interface), _boxScopeExpr(r.from));
  }
  case eResolution::Kind::fromscopepredicateresolution: {
    const auto& r = as<eResolution::fromscopepredicateresolution>(resolution);
    return mkResolution::fromscopepredicateresolution(r.predicate, _boxScopeExpr(r.from));
  }
  case eResolution::Kind::renamepredicateresolution: {
    const auto& r = as<eResolution::renamepredicateresolution>(resolution);
    return mkResolution::renamepredicateresolution(r.predicate, _boxScopeExpr(r.from), r.originalName);
  }
  // These kinds leave the switch and keep their node, as does any value without a case, because
  // there is no default.
  case eResolution::Kind::externalpredicateresolution:
  case eResolution::Kind::externalfrompredicateresolution:
    break;
  }
  return resolution;
}

eList<eTypeVariable> listOf(const variableList& variables) {
  return mkList<eTypeVariable>(std::span<const eTypeVariable* const>(variables));
}

void setVariablesOnPredicateInfo(eMemberInfo* info, const variableList& variables) {
  // Decided by the original name, before the kind of info is looked at: this member gets no
  // variable list from here.
  if (info->originalName() == u"@create_object") return;
  auto* predicate = dynamic_cast<ePredicateInfo*>(info);
  // Callers pass the info of whatever member they box, so one that is not a predicate info is
  // passed over here.
  if (!predicate) return;
  variableList all = variables;
  if (predicate->isConstructor()) {
    const eList<eTypeVariable> parameters = info->getOwnScope()->parameterList();
    // Counts down with the test before the decrement, so an empty parameter list is left at once
    // and the unsigned index never wraps in the body. With X collected and scope parameters A, B
    // the list becomes X, B, A.
    for (std::size_t i = parameters.size(); i-- > 0;) all.push_back(parameters[i]);
  }
  predicate->typeVariables(listOf(all));
}

void boxMemberDeclaration_Property(ePropertyInfo* property) {
  // One flag is used for the property's type, its arrow type and its native arrow type, so that
  // the three agree on how the value is represented.
  const auto [type, flag] = property->box_GetMaybeUpdatedType();
  property->setType(_boxType(type, flag));
  variableList collected;
  const eTypeExpression* arrow = _boxType(property->_getPredicateArrowType(), flag, collected);
  // The native arrow type may be absent. It is boxed without collecting, so the recorded variables
  // come from the predicate arrow type alone.
  if (const eTypeExpression* native = property->_tryGetNativeArrowType())
    property->setNativeArrowType(_boxType(native, flag));
  setVariablesOnPredicateInfo(property, collected);
  property->resetPredicateArrowType(arrow);
}

void boxMemberDeclaration(const eMemberDeclaration* member) {
  eMemberInfo* info = member->info;
  if (is<eMemberDeclaration::domain>(member)) {
    auto* domain = static_cast<eDomainInfo*>(info);
    const eTypeExpression* synonym = domain->_tryGetSynonymType();
    // A synonym is replaced only when it is itself a type application; any other synonym type, or
    // none, leaves the domain as it was.
    if (synonym && is<eTypeExpression::typeapplication>(synonym))
      domain->setSynonymType(_boxTypeExpression(synonym));
    return;
  }
  if (is<eMemberDeclaration::constant>(member) || is<eMemberDeclaration::functor>(member)) {
    // Boxed under the flag false, and no type variables are recorded for constants and functors.
    info->setType(_boxTypeExpression(info->_getType()));
    return;
  }
  if (is<eMemberDeclaration::property>(member)) {
    boxMemberDeclaration_Property(static_cast<ePropertyInfo*>(info));
    return;
  }
  variableList collected;
  // Members not handled above are boxed under the flag true, and their variables are collected
  // from the same type that is boxed.
  const eTypeExpression* boxed = _boxType(info->_getType(), true, collected);
  if (eTools::is_WrapConstructor(member)) {
    const eTools::localisedType local = eTools::_makeTypeVariablesLocal(boxed);
    boxed = local.type;
    // The type now uses the localised variables, so the collected list is replaced by them;
    // otherwise the info would record variables that differ from those in the type set below.
    collected.assign(local.variables.begin(), local.variables.end());
  }
  setVariablesOnPredicateInfo(info, collected);
  info->setType(boxed);
}

// The scope's own lists: opened and supported scopes, then those of its kind.
void boxScopeLists(eScope* scope, eScopeSupport* support) {
  support->updateOpenedScopeList(_boxScopeExpr);
  support->updateSupportedInterfaceList(_boxScopeExpr);
  if (eInterfaceDefinition* interface = scope->_isInterfaceDefinition()) {
    static_cast<eInterfaceDefinitionScope*>(interface)->updatePredicatesOrPropertiesFromList(
        _boxPredicatesOrPropertiesFrom);
  } else if (eClassDeclaration* declaration = scope->_isClassDeclaration()) {
    auto* classScope = static_cast<eClassDeclarationScope*>(declaration);
    // A class without a construction type keeps its setting; the wrapped option is made only
    // around an expression that exists.
    if (const eScopeExpr* construction = classScope->constructionExpr())
      classScope->setConstructionInterface(mkScopeExprOpt::scope(_boxScopeExpr(construction)));
  } else if (eClassImplementation* implementation = scope->_isClassImplementation()) {
    auto* implementationScope = static_cast<eClassImplementationScope*>(implementation);
    implementationScope->updateDelegationList(_boxDelegation);
    implementationScope->updateInheritedClassList(_boxScopeExpr);
    support->updateSupportedInterfaceList(_boxScopeExpr);
    implementationScope->updateResolutionList(_boxResolution);
  }
}

} // namespace

// Two region guards are nested here. The inner one covers only the scope lists and ends with its
// block, after which the outer one is in force again for the member types. A scope without scope
// support has nothing to box and is left before either guard is made.
void boxScope(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  // The boxed types of a file's own declaration go with it.
  const fileHolderRegionGuard withScope(scope);
  {
    // A class implementation's lists are read when the file's code is finished (its view
    // descriptors), after the implementation's own region is emptied: they are made where the
    // scope lives.
    const holderRegionGuard withLists(scope);
    boxScopeLists(scope, support);
  }
  // The members are gathered before the first is boxed, so that changing their infos cannot
  // disturb the enumeration that finds them.
  std::vector<const eMemberDeclaration*> members;
  support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    members.push_back(member);
    return true;
  });
  for (const eMemberDeclaration* member : members) boxMemberDeclaration(member);
}

void boxDeclaration(eCompilationUnit& unit, bool implementationsRun) {
  // Gathered first for the same reason: boxing a scope changes its lists, and the pass enumeration
  // is finished by then.
  std::vector<eScope*> scopes;
  unit._getPassScope_nd(implementationsRun, [&](eScope* scope) {
    scopes.push_back(scope);
    return true;
  });
  for (eScope* scope : scopes) boxScope(scope);
}

} // namespace cvx::compiler::boxDeclaration
