// The value of a predicate literal or of a fact variable that holds a predicate value, pushed for
// the match and case schemas: a foreign-convention predicate is its code address; an own-convention
// one is the record {code, object} (no object for a class predicate).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

void code_ppValue2StackTop(const genTools::ppDescr& value, schemaParameter& parameter) {
  using namespace eTree;
  const eMemberDeclaration* member = value.predicate;
  if (value.factVariable)
    return factCodeSchemas::code_FactVariable(nullptr, static_cast<eTermInfo*>(value.info),
                                              value.factVariable, parameter);
  bool classPredicate = member && is<eMemberDeclaration::predicate>(member) &&
                        !eTools::is_ObjectMember(member) &&
                        (!value.object || is<eTerm::noterm>(value.object));
  if (!classPredicate) {
    // Object predicates, constructors and fact variables as values come with the object and fact
    // schemas; the value stack stays balanced.
    messageMgr::notImplemented(u"Generation/CodesGeneration/CodeSchemas/basicCodeSchemas",
                               u"code_ppValue2StackTop", value.info->_getCursor(),
                               u"predicate value of an object or fact variable");
    return cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0));
  }
  cgen::TReferedEntity* entry = eTools::_getPredicateInfo(member)->gen_GetReferedEntity();
  if (eTools::_getCallingConvention_eMemberDeclaration(member) == eCallingConvention::cc_ravave)
    return namedTermCodeSchemas::code_RavaveClassPredicateValue(entry);
  namedTermCodeSchemas::code_DirectPredicateAddress(entry);
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
