// Whether a call of an object predicate goes through a virtual table, and through which entry.
// A predicate of an interface, called on an object whose type is an interface, is the entry of
// that interface's method store in the object's table at offset 0. A call on THIS (or on an object
// of a class type) goes through the class's own table, at offset 0 and numbered by the object-class
// data, only when the class does not implement the predicate itself. Every other call is direct.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"

namespace cvx::compiler::Generation::genTools {

namespace {

using namespace eTree;

bool virtualCallCanBeUsed(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member) || !eTools::is_ObjectMember(member)) return false;
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  return !predicate->isLocal() && predicate->_tryGetPredicateOwnerInterface() != nullptr;
}

bool is_CalledViaThunk(const eTerm* called) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm(called);
  return selector && static_cast<const eNamedTermInfo*>(selector->info)->isCalledViaThunk();
}

// A child object's THIS, which the class reaches through its own table.
bool is_ChildThisTerm(const eTerm* term) {
  return is<eTerm::location>(term) && is<eLocation::variablename>(as<eTerm::location>(term).where) &&
         std::u16string_view(as<eLocation::variablename>(as<eTerm::location>(term).where).name.text) ==
             u"child$this";
}

// The class's own (main) table, numbered by its construction interface's method store: used when
// the class makes objects of the predicate's interface and does not implement the predicate itself
// (it inherits it). Only a class that makes objects has This or an unqualified call of an object
// predicate, so its object data is made.
std::optional<virtCall_Attributes> _tryGetVirtCallAttributes_ForMainVTBL(const eTerm* object,
                                                                         ePredicateInfo* predicate,
                                                                         eClassImplementation* implementation,
                                                                         const eTerm* called) {
  // Without a class implementation (a clause of no class) there is no own table either.
  auto* own = dynamic_cast<eClassImplementationScope*>(implementation);
  if (!own) return std::nullopt;
  eInterfaceDefinition* interface = predicate->_tryGetPredicateOwnerInterface();
  if (!interface)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(called), u"%s: Predicate '%s' has no own interface",
                               u"genTools::getPredicateOwnInterface", eTools::_predicate2Message(predicate));
  if (own->isSupportedPredicateImplemented(predicate)) return std::nullopt;
  Generation::objectClassData* data = own->objectClassDataOpt();
  if (!data)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(called),
                               u"%s: Call through the virtual table of a class without object data: '%s'",
                               u"tryGetVirtCallAttributes_ForMainVTBL",
                               eTools::_predicate2Message(predicate));
  auto* interfaceScope = dynamic_cast<eScope*>(interface);
  if (!interfaceScope || !data->ownClassDeclaration().isSupportedInterface(interfaceScope))
    return std::nullopt;
  return virtCall_Attributes{object, 0,
                             data->constructionInterfaceIndexedMethod()->_getIndexByMethod(predicate)};
}

std::optional<virtCall_Attributes>
_tryGetVirtCallAttributes_ObjectQualifiedCall(ePredicateInfo* predicate, const eTerm* object,
                                              eClassImplementation* implementation, const eTerm* called) {
  const eTypeExpression* type = is<eTerm::location>(object)
                                    ? eTools::_getType_eLocation(as<eTerm::location>(object).where)
                                    : eTools::_getType(object);
  eScope* scope = eTypeTools::_tryGetScope_eTypeExpression(type);
  if (!scope)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(object), u"%s: Illegal object type: '%s'",
                               u"genTools::getObjectScope_eTypeExpression", eTools::_term2Message(object));
  if (!scope->isInterface())
    return _tryGetVirtCallAttributes_ForMainVTBL(object, predicate, implementation, called);
  auto* interface = static_cast<eInterfaceDefinitionScope*>(scope->_isInterfaceDefinition());
  if (!interface->_tryGetIndexedMethodStore()) interface->makeIndexesAll();
  return virtCall_Attributes{object, 0, interface->_tryGetIndexedMethodStore()->_getIndexByMethod(predicate)};
}

} // namespace

std::optional<virtCall_Attributes> _tryGetVirtCallAttributes(const eMemberDeclaration* member,
                                                             const eTerm* called,
                                                             eClassImplementation* implementation) {
  if (!virtualCallCanBeUsed(member) || is_CalledViaThunk(called)) return std::nullopt;
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  if (is<eTerm::namedterm>(called)) {
    if (!is<eScopeExprOpt::noscope>(as<eTerm::namedterm>(called).scope)) return std::nullopt;
    return _tryGetVirtCallAttributes_ForMainVTBL(nullptr, predicate, implementation, called);
  }
  if (is<eTerm::objectselectorapplication>(called)) {
    const auto& selection = as<eTerm::objectselectorapplication>(called);
    return _tryGetVirtCallAttributes_OnObject(member, selection.info, selection.object, implementation);
  }
  return std::nullopt;
}

std::optional<virtCall_Attributes> _tryGetVirtCallAttributes_OnObject(const eMemberDeclaration* member,
                                                                      const eTermInfo* info,
                                                                      const eTerm* object,
                                                                      eClassImplementation* implementation) {
  if (!virtualCallCanBeUsed(member)) return std::nullopt;
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  if (info->isImplicitQualificationWithTHIS() && !is_ChildThisTerm(object))
    return _tryGetVirtCallAttributes_ForMainVTBL(object, predicate, implementation, object);
  return _tryGetVirtCallAttributes_ObjectQualifiedCall(predicate, object, implementation, object);
}

} // namespace cvx::compiler::Generation::genTools
