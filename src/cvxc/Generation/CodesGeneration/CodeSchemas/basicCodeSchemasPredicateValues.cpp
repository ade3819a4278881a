// The value of a predicate literal or of a fact variable that holds a predicate value, pushed for
// the match and case schemas: a foreign-convention predicate is its code address; an own-convention
// one is the record {code, object} (no object for a class predicate; This for an object predicate
// or a constructor named without an object; the object for one selected on an object).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

void code_ppValue2StackTop(const genTools::ppDescr& value, schemaParameter& parameter) {
  using namespace eTree;
  const eMemberDeclaration* member = value.predicate;
  if (value.factVariable)
    return factCodeSchemas::code_FactVariable(nullptr, static_cast<eTermInfo*>(value.info),
                                              value.factVariable, parameter);
  bool onThis = !value.object || is<eTerm::noterm>(value.object);
  if (member && onThis && (is<eMemberDeclaration::constructor>(member) || eTools::is_ObjectMember(member))) {
    // An object predicate or a constructor named without an object: the value {code, This} the
    // named-term schemas build for the same name (a constructor's whatever scope it names).
    const eTerm* named = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      named = mkTerm::namedterm(
          value.info, mkScopeExprOpt::noscope(),
          mk_eSelector(static_cast<eNamedTermInfo*>(value.info), mkName(member->name->name.text)));
    }
    return namedTermCodeSchemas::code_ObjectPredicateValue_This(
        named, member, !is<eMemberDeclaration::constructor>(member), parameter);
  }
  if (member && !onThis && eTools::is_PredicateOrConstructor(member))
    // A predicate selected on an object: the value {code, object} of the same selection used as a
    // term, so that a value made by the selection compares equal to the literal.
    return namedTermCodeSchemas::code_ObjectPredicateValue_OnObject(value.info, member, value.object,
                                                                    parameter);
  if (!member || !is<eMemberDeclaration::predicate>(member) || !onThis)
    messageMgr::internalErrorf(value.info->_getCursor(), u"%s: Illegal predicate value '%s'",
                               u"basicCodeSchemas::code_ppValue2StackTop",
                               member ? eTools::_member2Message(member) : std::u16string(u"none"));
  cgen::TReferedEntity* entry = eTools::_getPredicateInfo(member)->gen_GetReferedEntity();
  if (eTools::_getCallingConvention_eMemberDeclaration(member) == eCallingConvention::cc_ravave)
    return namedTermCodeSchemas::code_RavaveClassPredicateValue(entry);
  namedTermCodeSchemas::code_DirectPredicateAddress(entry);
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
