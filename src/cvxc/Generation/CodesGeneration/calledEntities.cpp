// The code a direct call of a member reaches. An interface predicate the class implements is its
// own copy; one it inherits from another class, and a constructor of an inherited class, is the
// free thunk the object-class data keeps for it, which moves This to the inherited class's part
// of the object before it jumps to the inherited code. Every other member is its own entry. A
// clause of an interface predicate the class implements is the code of the class's own copy.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

namespace cvx::compiler::Generation::genTools {

namespace {

using namespace eTree;

cgen::TReferedEntity* _getCalledInheritedPredicateRE(eClassImplementationScope& implementation,
                                                     eClassDeclaration* inherited, ePredicateInfo* predicate,
                                                     const eTerm* called) {
  objectClassData* data = implementation.objectClassDataOpt();
  if (!data)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(called), u"%s: class '%s' has no object data",
                               u"genTools::getCalledInheritedPredicateRE", implementation._message());
  return data->_getFreeThunk(inherited, predicate).info->_getReferedEntity();
}

const eScopeExpr* scopeQualificationOf(const eTerm* called) {
  if (!is<eTerm::namedterm>(called)) return nullptr;
  const eScopeExprOpt* scope = as<eTerm::namedterm>(called).scope;
  return is<eScopeExprOpt::scope>(scope) ? as<eScopeExprOpt::scope>(scope).expr : nullptr;
}

cgen::TReferedEntity* _getInterfacePredicateActualRE(ePredicateInfo* predicate, const eTerm* called,
                                                     eClassImplementation* implementation) {
  // A clause of no class (the goal) implements and inherits nothing: the predicate's own entry.
  auto* implementing = dynamic_cast<eClassImplementationScope*>(implementation);
  if (!implementing) return predicate->gen_GetReferedEntity();
  eClassImplementationScope& own = *implementing;
  if (const eScopeExpr* scope = scopeQualificationOf(called); scope && own.is_InheritedClass(scope))
    return _getCalledInheritedPredicateRE(own, eTools::_scopeExpr2Class(scope), predicate, called);
  if (own.isSupportedPredicateImplemented(predicate))
    return own._getImplementedSupportedPredicateReferedEntity(predicate);
  if (auto inherited = own.tryGetInheritedPredicateProperties(predicate))
    return _getCalledInheritedPredicateRE(own, inherited->first, inherited->second, called);
  messageMgr::internalErrorf(
      predicate->_getCursor(),
      u"%s: The interface predicate '%s' is not implemented or inherited in class '%s'",
      u"getInterfacePredicateActualRE", eTools::_predicate2Message(predicate), own._message());
}

} // namespace

cgen::TReferedEntity* _getCalledEntityActualRE(const eMemberDeclaration* member, const eTerm* called,
                                               eClassImplementation* implementation) {
  if (is<eMemberDeclaration::predicate>(member)) {
    ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
    if (eTools::is_ObjectMember(member) && predicate->_tryGetPredicateOwnerInterface())
      return _getInterfacePredicateActualRE(predicate, called, implementation);
    return predicate->gen_GetReferedEntity();
  }
  if (is<eMemberDeclaration::constructor>(member)) {
    ePredicateInfo* constructor = eTools::_getPredicateInfo(member);
    eScope* owner = constructor->getOwnScope();
    auto* own = dynamic_cast<eClassImplementationScope*>(implementation);
    if (own && owner && own->isInheritedClass(owner))
      if (eClassDeclaration* inherited = owner->_isClassDeclaration())
        return _getCalledInheritedPredicateRE(*own, inherited, constructor, called);
  }
  return eTools::_getPredicateInfo(member)->gen_GetReferedEntity();
}

ePredicateInfo* _getActualPredicateInfoForClause(const eMemberDeclaration* member,
                                                 eClassImplementation* implementation) {
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  // Most predicates belong to no interface: they are answered before the implementation's class
  // is asked for.
  if (!predicate->_tryGetPredicateOwnerInterface()) return predicate;
  auto* scope = asClassImplementationScope(implementation);
  if (scope && scope->isSupportedPredicateImplemented(predicate))
    return scope->_getInfoForImplementedInterfacePredicate(member);
  return predicate;
}

} // namespace cvx::compiler::Generation::genTools
