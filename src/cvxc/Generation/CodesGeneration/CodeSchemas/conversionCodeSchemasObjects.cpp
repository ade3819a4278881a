// Conversions of object references to interfaces, decided at compile time where the layout is
// known:
//   to the same object type                         the operand alone
//   from an interface I, target on I's first branch FirstBranchConvertObject(interface, object)
//   from an interface I, elsewhere                  ConvertObject, or TryConvertObject (try)
//   from the class being compiled, target with a view in its objects  the operand + the view's offset
//   from the class being compiled, otherwise        as from its construction interface
// Inside the class's wrapping constructor the new object converted to the construction interface
// is the operand alone. Each leaves the converted reference on the value stack.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;

const genTools::basisType* objectBasis() {
  return genTools::_getBasisType_Address();
}

eScope* asScope(eInterfaceDefinition* interface) {
  return interface;
}

// The scope of an object type, or null.
eScope* objectScopeOf(const eTypeExpression* type) {
  if (!type) return nullptr;
  return eTypeTools::_tryGetScope_eTypeExpression(type);
}

bool isFirstBranch(eInterfaceDefinition* source, eInterfaceDefinition* target) {
  eScopeSupport* support = asScope(source)->_scopeSupport();
  return support && support->isFirstBranchSupportedInterface(asScope(target));
}

// The new object converted to the class's construction interface inside its wrapping constructor.
bool isConversionToConstructionInterfaceInsideEquitantConstructor(eInterfaceDefinition* target,
                                                                  eScope* source,
                                                                  schemaParameter& parameter) {
  const eMemberDeclaration* member = parameter.clauseInfo()->_tryGetMemberDeclaration();
  if (!member || !eTools::is_WrapConstructor(member) || !source->_isClassImplementation()) return false;
  auto* implementation = dynamic_cast<eClassImplementationScope*>(source->_isClassImplementation());
  eClassDeclarationScope* declaration = implementation ? implementation->_getClassDeclaration() : nullptr;
  const eTypeExpression* construction = declaration ? declaration->_tryGetFormalConstructionType() : nullptr;
  if (!construction || !is<eTypeExpression::objecttype>(construction)) return false;
  eScope* scope = as<eTypeExpression::objecttype>(construction).scope;
  return scope && scope->_isInterfaceDefinition() == target;
}

// An implicit conversion to the source's own object type that carries a saved source type of
// another object type converts from that type's scope.
eScope* _tryGetSavedFromScope_ifSameObjectTypesInImplicitConversion(const eConversionInfo* info,
                                                                    eInterfaceDefinition* target) {
  if (info->isExplicitConversion()) return nullptr;
  eScope* saved = objectScopeOf(info->saveSourceTypeOpt());
  if (!saved || saved->isSameObjectType(asScope(target))) return nullptr;
  return saved;
}

void code_ThisLikeObjectConversion(const eConversionInfo* info, eInterfaceDefinition* target,
                                   const eTerm* operand, schemaParameter& parameter) {
  auto* own = dynamic_cast<eClassImplementationScope*>(parameter.implementation());
  if (own && own->objectClassDataOpt())
    if (std::optional<std::int32_t> offset = own->objectClassDataOpt()->_tryGetOffsetInObject(target)) {
      basicCodeSchemas::_code_Term(operand, parameter);
      if (*offset != 0) cgen::VI_Code_EffAddr(*offset);
      return;
    }
  eClassDeclarationScope* declaration = own ? own->_getClassDeclaration() : nullptr;
  const eTypeExpression* construction = declaration ? declaration->_tryGetFormalConstructionType() : nullptr;
  eScope* scope = construction && is<eTypeExpression::objecttype>(construction)
                      ? as<eTypeExpression::objecttype>(construction).scope
                      : nullptr;
  if (!scope || !scope->_isInterfaceDefinition())
    messageMgr::internalErrorf(info->_getCursor(), u"%s: Match failure: objectType(ObjScope, _)",
                               u"conversionCodeSchemas::code_ThisLikeObjectConversion");
  code_ConvertInterface2Interface(info, target, scope->_isInterfaceDefinition(), operand, parameter);
}

} // namespace

rtf _getObjectConversionRoutineKind(eInterfaceDefinition* target, eInterfaceDefinition* source,
                                    const eConversionInfo* info) {
  if (isFirstBranch(source, target)) return rtf::rtf_firstbranchconvertobject;
  return info->getConversionKind() == conversionKind::ck_try ? rtf::rtf_tryconvertobject
                                                             : rtf::rtf_convertobject;
}

void code_ConvertInterface2Interface(const eConversionInfo* info, eInterfaceDefinition* target,
                                     eInterfaceDefinition* source, const eTerm* operand,
                                     schemaParameter& parameter) {
  eScopeSupport* support = asScope(target)->_scopeSupport();
  if (!support)
    messageMgr::internalErrorf(info->_getCursor(), u"%s: interface without a descriptor",
                               u"conversionCodeSchemas::code_RunTimeObjectConversionCall");
  basicCodeSchemas::_code_Term(operand, parameter);
  cgen::VI_Code_PusParm(objectBasis());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(support->gen_getReferedEntity()));
  cgen::VI_Code_PusParm(objectBasis());
  cgen::VI_Code_CallRunTime_cursor(
      runTimeData()._getRunTimeFunctionRE(_getObjectConversionRoutineKind(target, source, info)),
      virType::viCursorOf(info->_getCursor()));
  cgen::VI_Code_GetReturnVal(objectBasis());
}

void code_ObjectConvert(const eConversionInfo* info, eInterfaceDefinition* target, eScope* source,
                        const eTerm* operand, schemaParameter& parameter) {
  if (isConversionToConstructionInterfaceInsideEquitantConstructor(target, source, parameter))
    return (void)basicCodeSchemas::_code_Term(operand, parameter);
  if (source->isSameObjectType(asScope(target))) {
    // Restarts at most once: the saved scope never has the target's object type.
    if (eScope* saved = _tryGetSavedFromScope_ifSameObjectTypesInImplicitConversion(info, target))
      return code_ObjectConvert(info, target, saved, operand, parameter);
    return (void)basicCodeSchemas::_code_Term(operand, parameter);
  }
  if (eInterfaceDefinition* interface = source->_isInterfaceDefinition())
    return code_ConvertInterface2Interface(info, target, interface, operand, parameter);
  code_ThisLikeObjectConversion(info, target, operand, parameter);
}

void code_SuperfluousObjectConvert(const eConversionInfo* info, eInterfaceDefinition* target, eScope* source,
                                   const eTerm* operand, schemaParameter& parameter) {
  // A view's reference is also the reference of the interfaces on its first branch.
  if (eInterfaceDefinition* interface = source->_isInterfaceDefinition())
    if (isFirstBranch(interface, target)) return (void)basicCodeSchemas::_code_Term(operand, parameter);
  code_ObjectConvert(info, target, source, operand, parameter);
}

bool tryCodeObjectConversion_asNotPolymorphic(const eConversionInfo* info, eInterfaceDefinition* target,
                                              const eTypeExpression* targetType, eScope* source,
                                              const eTypeExpression* sourceType, const eTerm* operand,
                                              schemaParameter& parameter) {
  if (isConversionToConstructionInterfaceInsideEquitantConstructor(target, source, parameter)) {
    basicCodeSchemas::_code_Term(operand, parameter);
    return true;
  }
  eScopeSupport* support = asScope(target)->_scopeSupport();
  if ((support && support->arity() == 0) || !info->isExplicitConversion()) {
    code_ObjectConvert(info, target, source, operand, parameter);
    return true;
  }
  eInterfaceDefinition* interface = source->_isInterfaceDefinition();
  if (interface && is<eTypeExpression::objecttype>(targetType) &&
      is<eTypeExpression::objecttype>(sourceType) &&
      eTypeTools::isEqual_eTypeExpression_list(as<eTypeExpression::objecttype>(targetType).parameters,
                                               as<eTypeExpression::objecttype>(sourceType).parameters)) {
    code_ConvertInterface2Interface(info, target, interface, operand, parameter);
    return true;
  }
  return false;
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
