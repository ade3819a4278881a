// The object-member context check: a clause without `This` (or the value of a class constant)
// has no current object, so an object member used there gives c530, once per member: the error
// flag that the report sets on the member's information keeps later uses quiet.
#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::preGenerationCheck {

namespace {

bool is_ObjectMember(const eMemberDeclaration* member);

// The name of an object fact database, directly or through constants defined as such names.
bool is_ObjectTerm(const eTerm* term) {
  for (int depth = 0; depth < 1000; ++depth) {
    if (is<eTerm::typeexpressionterm>(term)) {
      const eTypeExpression* type = as<eTerm::typeexpressionterm>(term).type;
      if (!is<eTypeExpression::typename_>(type)) return false;
      const eTypeName* name = as<eTypeExpression::typename_>(type).name;
      return name->info->isDeclared() && name->info->domainInfo()->isObjectFactDB();
    }
    if (!is<eTerm::namedterm>(term)) return false;
    const eMemberDeclaration* member = as<eTerm::namedterm>(term).selector->info->_tryGetMemberDeclaration();
    if (!member) return false;
    if (!is<eMemberDeclaration::constant>(member)) return eTools::is_ObjectMember(member);
    term = static_cast<eConstantInfo*>(member->info)->_tryGetValueTerm();
    if (!term) return false;
  }
  return false; // a cycle of constants: reported where the constants are calculated
}

bool is_ObjectMember(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::constant>(member)) {
    const eTerm* value = static_cast<eConstantInfo*>(member->info)->_tryGetValueTerm();
    return value && is_ObjectTerm(value);
  }
  return eTools::is_ObjectMember(member);
}

// The information that carries the report: for a functor of an object fact database, its fact.
eMemberInfo* _tryGetObjectMemberInfo(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::functor>(member)) {
    auto* functor = static_cast<eFunctorInfo*>(member->info);
    if (eFactInfo* fact = functor->_tryGet_FactInfo())
      if (eTools::_getBaseDomainInfo(functor->_getDomain())->isObjectFactDB()) return fact;
  }
  return is_ObjectMember(member) ? eTools::_getMemberInfo(member) : nullptr;
}

} // namespace

bool commonPass::isClassMember() const {
  if (currentclause_) return currentclause_->thisVariableInfoOpt() == nullptr;
  const eMemberDeclaration* member = _tryGetMember_fromContext();
  return member && eTools::is_ClassMember(member);
}

void commonPass::checkContext(const eMemberDeclaration* member, const cursor& at) {
  if (!isClassMember()) return;
  eMemberInfo* info = _tryGetObjectMemberInfo(member);
  if (!info || info->errorFlag()) return;
  const eMemberDeclaration* context = _tryGetMember_fromContext();
  if (!context) return;
  info->errorAndContinue(
      at, message::usingnotclassmember(eTools::_member2Message(member), eTools::_member2Message(context)));
  messageMgr::seeAlso(info->_getCursor());
}

void commonPass::checkContext_factTerm(const eTerm* callee) {
  if (const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(callee))
    checkContext(member, eTools::_getCursor_eTerm(callee));
}

} // namespace cvx::compiler::preGenerationCheck
