// Types used as values and term references.
//
// A type-expression term naming a domain is the address of its base domain's type library. A term
// that the clause uses from several places is a call of its local subroutine when it was made one,
// else coded where it is referenced; while a shared term is coded, variables of different branches
// do not share frame slots (the same code stands in more than one branch).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/localSubroutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

using namespace eTree;

void code_TermTE(const eTerm* term, const eLocation* target, const eTypeExpression* type,
                 schemaParameter& parameter) {
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeExpression(type);
  if (member && is<eMemberDeclaration::domain>(member)) {
    eDomainInfo* base = eTools::_getDomainInfo(member)->_getInfoOfBaseDomain();
    if (base->isFactDB())
      return termCodeSchemas::code_FactDbValue(eTools::_getCursor_eTerm(term), target, base, parameter);
    cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(base->_gen_GetTypeLibraryReferedEntity()));
    return csTools::stackTop2targetLocation_IfAny(target);
  }
  if (is<eTypeExpression::typelibtype>(type) &&
      is<eTypeExpression::typevariable>(as<eTypeExpression::typelibtype>(type).type))
    return code_TermTE_typeVariable(
        target, as<eTypeExpression::typevariable>(as<eTypeExpression::typelibtype>(type).type).variable,
        parameter);
  messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type),
                             u"%s: Don't know how to code term for type expression '%s'",
                             u"basicCodeSchemas::code_TermTE", eTools::_typeExpression2Message(type));
}

void code_TermTE_typeVariable(const eLocation* target, const eTypeVariable* variable,
                              schemaParameter& parameter) {
  const eTerm* library = parameter._tryGetTypeVariableTerm(variable);
  if (!library)
    messageMgr::internalErrorf(
        eTools::_getCursor_eTypeVariable(variable), u"%s: Don't know how to code term for type variable '%s'",
        u"basicCodeSchemas::code_TermTE_typeVariable", eTools::_typeVariable2Message(variable));
  _code_Term(library, parameter);
  csTools::stackTop2targetLocation_IfAny(target);
}

continuedMode _code_TermReference(const eTerm* term, schemaParameter& parameter) {
  const eTermReferenceInfo* reference = as<eTerm::termreference>(term).info;
  if (reference->isLocalSubroutine()) {
    cgen::VI_Code_LocalSubroutine_Call(localSubroutines::_getLocalSubroutineReference(reference));
    return reference->localSubroutineContinueMode();
  }
  if (reference->totalUsages() == 1) return _code_Term(reference->term(), parameter);
  bool sharing = variables().branchFacilityOnOff();
  variables().branchFacilityOnOff(false);
  continuedMode mode;
  try {
    mode = _code_Term(reference->term(), parameter);
  } catch (...) {
    variables().branchFacilityOnOff(sharing);
    throw;
  }
  variables().branchFacilityOnOff(sharing);
  return mode;
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
