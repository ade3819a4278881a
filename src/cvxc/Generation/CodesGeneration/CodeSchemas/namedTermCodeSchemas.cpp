// Named terms, by their declaration: a class predicate of the compiled convention is the address
// of a read-only value {entry, 0}; one of a foreign convention is its bare entry address; a
// functor of an enumeration is its number; a domain is its base domain's type library; a constant
// is its value (read-only data once per unit where it can lie there); a nullary functor of another domain is
// the address of a read-only term of its number. Object predicates and constructors are values built around
// This (namedTermCodeSchemasValues.cpp); a fact variable is read by the fact schemas.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::namedTermCodeSchemas {

namespace {

using namespace eTree;

void code_NamedTerm_Predicate(const eTerm* term, const eMemberDeclaration* member,
                              schemaParameter& parameter) {
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  genTools::calledTypeProperties properties =
      genTools::_getCalledTypeProperties(predicate->_getMayBeNormalizedType());
  eCallingConvention convention = properties.callingConvention();
  if (convention == eCallingConvention::cc_nocall)
    messageMgr::internalErrorf(
        eTools::_getCursor_eMemberDeclaration(member), u"%s: Illegal usage of predicate '%s'",
        u"namedTermCodeSchemas::validatePredicateAsNamedTerm", eTools::_member2Message(member));
  if (eTools::is_ObjectMember(member))
    return code_ObjectPredicateValue_This(
        term, member, is<eScopeExprOpt::noscope>(as<eTerm::namedterm>(term).scope), parameter);
  if (convention == eCallingConvention::cc_ravave)
    return code_RavaveClassPredicateValue(predicate->gen_GetReferedEntity());
  code_DirectPredicateAddress(predicate->gen_GetReferedEntity());
}

} // namespace

cgen::TReferedEntity* _createRavaveClassPredicateValue(cgen::TReferedEntity* entry) {
  cgen::readOnlyDataAllocator_interface* value = runTimeData()._createROAllocatorRE(
      runTimeData()._getReadOnlyDataSegment(), cgen::GEN_CreateUmNamedReferedEntity());
  value->setAlign(true);
  value->putReference(entry);
  value->putDword(0);
  return value->finish();
}

void code_RavaveClassPredicateValue(cgen::TReferedEntity* entry) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(_createRavaveClassPredicateValue(entry),
                                                                    genTools::_getBasisType_Address()));
}

void code_DirectPredicateAddress(cgen::TReferedEntity* entry) {
  cgen::VI_Code_Constant(
      cgen::VI_MkCVal_ReferedEntityWithBasisType(entry, genTools::_getBasisType_Address()));
}

void code_NamedTerm(const eTerm* term, schemaParameter& parameter) {
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(term);
  const basicTypes::cursor position = eTools::_getCursor_eTerm(term);
  if (!member)
    messageMgr::internalError(position, u"code_NamedTerm", u": Illegal usage of term '",
                              eTools::_term2Message(term), u"'");
  if (is<eMemberDeclaration::predicate>(member)) return code_NamedTerm_Predicate(term, member, parameter);
  if (is<eMemberDeclaration::functor>(member)) {
    const eFunctorInfo* functor = eTools::_getFunctorInfo(member);
    if (eTools::_getDomainInfo(functor->_getDomain())->isEnumeric())
      return csTools::code_ConstantValue(cgen::VI_MkCVal_DWord(functor->functorValue()), position, parameter);
    // A nullary functor of a domain with arguments: a read-only term of the functor's number.
    cgen::readOnlyDataAllocator_interface* value = runTimeData()._createROAllocatorRE(
        runTimeData()._getReadOnlyDataSegment(), cgen::GEN_CreateUmNamedReferedEntity());
    value->setAlign(true);
    value->putDword(functor->functorValue());
    return csTools::code_ConstantValue(cgen::VI_MkCVal_ReferedEntity(value->finish()), position, parameter);
  }
  if (is<eMemberDeclaration::domain>(member)) {
    eDomainInfo* domain = eTools::_getDomainInfo(member)->_getInfoOfBaseDomain();
    return csTools::code_ConstantValue(
        cgen::VI_MkCVal_ReferedEntity(domain->_gen_GetTypeLibraryReferedEntity()), position, parameter);
  }
  if (is<eMemberDeclaration::constant>(member)) {
    eConstantInfo& constant = *eTools::_getConstantInfo(member);
    return termCodeSchemas::code_ConstantValue(&constant, eTools::_getActualConstantType(constant),
                                               eTools::_getActualConstantValue(constant), parameter);
  }
  // A constructor's value is built around This whatever scope it was written with.
  if (is<eMemberDeclaration::constructor>(member))
    return code_ObjectPredicateValue_This(term, member, false, parameter);
  if (is<eMemberDeclaration::factvariable>(member) && is<eTerm::namedterm>(term))
    return factCodeSchemas::code_FactVariable(nullptr, as<eTerm::namedterm>(term).info,
                                              eTools::_getFactInfo(member), parameter);
  // A fact variable is read by its name: one selected on an object is refused by the semantic
  // analysis (c200).
  if (is<eMemberDeclaration::factvariable>(member)) noSchemaFor(term, u"fact variable selected on an object");
  messageMgr::internalError(position, u"code_NamedTerm", u": Illegal usage of term '",
                            eTools::_member2Message(member), u"'");
}

} // namespace cvx::compiler::Generation::namedTermCodeSchemas
