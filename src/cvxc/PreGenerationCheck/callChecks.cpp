// The checks of calls and names: a constructor called where its object would be ignored (c536),
// a division-like built-in by a constant zero (c225), an inherited object predicate qualified
// with the implementation's own class (c286), and an object predicate of another calling
// convention used as a value (c370). Every call also tells the called member's information of
// its use, and every name marks its member used and registers fact reads.
#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::preGenerationCheck {

namespace {

using special = basicTypes::speciallyHandledPredicates;

// Empty for a callee that is not a name, such as a variable holding a predicate, for a name
// without a member, and for members other than reserved terms and predicates.
std::optional<special> _tryGetSpeciallyHandledPredicateKind(const eTerm* callee) {
  if (!is<eTerm::namedterm>(callee)) return std::nullopt;
  const eMemberDeclaration* member = as<eTerm::namedterm>(callee).selector->info->_tryGetMemberDeclaration();
  if (!member) return std::nullopt;
  // The kind is tested before each cast because `static_cast` checks nothing: the type behind
  // `info` follows from the kind of member.
  if (is<eMemberDeclaration::reservedterm>(member))
    return static_cast<eReservedTermInfo*>(member->info)->_tryGetSpeciallyHandledPredicates();
  if (is<eMemberDeclaration::predicate>(member))
    return static_cast<ePredicateInfo*>(member->info)->speciallyHandledPredicateOpt();
  return std::nullopt;
}

// In these operations the second argument is the divisor, which is the one tested for zero below.
bool isDivisionLikeOperation(special kind) {
  return kind == special::realdivpredicate || kind == special::intdivpredicate ||
         kind == special::quotpredicate || kind == special::modpredicate || kind == special::rempredicate;
}

// A constructor may be called as a plain predicate only by a constructor or wrap constructor.
bool predicateCanCallConstructor(const ePredicateInfo* predicate) {
  return predicate->isConstructor() || predicate->isWrapConstructor();
}

} // namespace

void commonPass::visit_termApplication(eApplicationInfo*, const eTerm* applied, eList<eTerm> arguments) {
  checkUsage_eTermApplication(applied, arguments);
  checkContext_termApp(applied);
  // This may set `underretractfactdb_`, so it has to come before the callee and the arguments are
  // visited.
  processSpeciallyHandledPredicateApplication_IfAny(applied, arguments);
  // The callee is called, not used as a value.
  const bool check = std::exchange(needsobjectpredicatevaluecheck_, false);
  visit_eTerm(applied);
  // Restored before the arguments: in `p(q)` the name `p` is called, but `q` is passed as a value
  // and has to be checked.
  needsobjectpredicatevaluecheck_ = check;
  visit_eTerm_list(arguments);
  // Cleared once the arguments are done, so that the flag does not reach terms after the call.
  underretractfactdb_ = false;
}

// A callee without a selector or a resolved member, such as a predicate variable, has no member
// information to tell, and is passed over.
void commonPass::checkUsage_eTermApplication(const eTerm* applied, eList<eTerm> arguments) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm(applied);
  const eMemberDeclaration* member = selector ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!member) return;
  eTools::_getMemberInfo(member)->onGenerateCall(arguments);
}

void commonPass::checkContext_termApp(const eTerm* applied) {
  const eSelector* selector = eTools::_tryGetSelector_eTerm(applied);
  const eMemberDeclaration* constructor = selector ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (!constructor || !eTools::is_Constructor(constructor)) return;
  const cursor at = eTools::_getCursor_eTerm(applied);
  // The member comes from the nearest enclosing context that has one. Binds add contexts without a
  // member, and these are skipped.
  const eMemberDeclaration* context = _tryGetMember_fromContext();
  if (ePredicateInfo* caller = context ? eTools::_tryGetPredicateInfo(context) : nullptr)
    checkConstructorCall(at, constructor, caller);
  else
    messageMgr::errorAndContinue(at, message::illegalcalltoconstructor());
}

void commonPass::checkConstructorCall(const cursor& at, const eMemberDeclaration* constructor,
                                      ePredicateInfo* caller) {
  // The kind of the caller is settled first. Its error also shows where the caller is declared, as
  // the mistake may lie there rather than in the call.
  if (!predicateCanCallConstructor(caller)) {
    messageMgr::errorAndContinue(at, message::illegalcalltoconstructor());
    messageMgr::seeAlso(caller->_getCursor());
    return;
  }
  // Being in a constructor is not enough. The called constructor must belong to this
  // implementation, its class declaration or an inherited class; one of an unrelated class would
  // initialise no part of this object.
  eScope* scope = eTools::_getPredicateInfo(constructor)->getOwnScope();
  if (scope == currentimplementation_ ||
      scope == static_cast<eScope*>(currentimplementation_->_tryGetClassDeclaration()) ||
      currentimplementation_->isInheritedClass(scope))
    return;
  messageMgr::errorAndContinue(at, message::illegalcalltoconstructor());
}

void commonPass::processSpeciallyHandledPredicateApplication_IfAny(const eTerm* applied,
                                                                   eList<eTerm> arguments) {
  const std::optional<special> kind = _tryGetSpeciallyHandledPredicateKind(applied);
  if (!kind) return;
  if (*kind == special::retractfactdbpredicate) underretractfactdb_ = true;
  // The size test also guards the access to `arguments[1]`. In `X mod 0` the message points at the
  // zero, not at the operator, and the visit of the call then goes on.
  if (isDivisionLikeOperation(*kind) && arguments.size() == 2 && eTools::isZero_eTerm(arguments[1]))
    messageMgr::errorAndContinue(eTools::_getCursor_eTerm(arguments[1]), message::divisionbyzero());
}

void commonPass::visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope, const eSelector* selector) {
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (!member) return;
  // This check and the usage mark come before the early return below, so a name under a fact
  // operation still gets both. The context, fact and value checks are left out for it.
  checkPossibleThunkUsage(member, scope);
  usageOfMember(member);
  if (isunderfactoperation_) return;
  checkContext(member, selector->info->_getCursor());
  namedTerm_registerFactUsage_IfAny(member);
  check_ObjectPredicateValue_IfAny(info, member);
}

// An inherited interface object predicate qualified with the implementation's own class.
void commonPass::checkPossibleThunkUsage(const eMemberDeclaration* member, const eScopeExprOpt* scope) {
  // An unqualified name passes, and so does a qualification that differs from this implementation
  // in name or arity.
  if (!is<eScopeExprOpt::scope>(scope)) return;
  const eScopeExpr* qualification = as<eScopeExprOpt::scope>(scope).expr;
  if (!eTools::isEqual_byNameAndArity_eScopeExpr_eScope(qualification, currentimplementation_)) return;
  if (!is<eMemberDeclaration::predicate>(member) ||
      as<eMemberDeclaration::predicate>(member).memberKind != eMemberKind::objectmember)
    return;
  // The cast relies on the test above having let only predicates through.
  auto* predicate = static_cast<ePredicateInfo*>(member->info);
  // All three conditions are needed for the error: the predicate belongs to an interface, this
  // class does not implement it, and it is inherited. If the class implements it, its own name is
  // a proper qualification.
  if (!predicate->_tryGetPredicateOwnerInterface() ||
      currentimplementation_->isSupportedPredicateImplemented(predicate) ||
      !currentimplementation_->tryGetInheritedPredicateProperties(predicate))
    return;
  messageMgr::errorAndContinue(
      eTools::_getCursor_eScopeExpr(qualification),
      message::illegalpredicatequalificationwithownclass(eTools::_scopeExpr2Message(qualification)));
  messageMgr::seeAlso(predicate->_getCursor());
}

void commonPass::check_ObjectPredicateValue_IfAny(eBaseInfo* info, const eMemberDeclaration* member) {
  // The flag is off while `visit_termApplication` visits a callee, so a called object predicate is
  // not reported, whatever its convention.
  if (!needsobjectpredicatevaluecheck_ || !eTools::is_PredicateOrConstructor(member) ||
      !eTools::is_ObjectMember(member))
    return;
  ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
  if (!predicate) return;
  // The convention is read from the predicate's type, and only `cc_ravave` may be used as a value.
  // Any other is reported with the member and the convention named.
  const eCallingConvention convention =
      eTools::_getCallingConvention_arrowType(predicate->_getMayBeNormalizedType());
  if (convention == eCallingConvention::cc_ravave) return;
  messageMgr::errorAndContinue(
      info->_getCursor(),
      message::notravaveobjectpredicatevalue(eTools::_member2Message(member),
                                             std::u16string(eTools::_callingConvention2Message(convention))));
}

void commonPass::visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                 const eSelector* selector) {
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (member) {
    usageOfMember(member);
    check_ObjectPredicateValue_IfAny(info, member);
    // Fact use is registered only when the object is the clause's own This. Through another object
    // the member is marked used, but no fact read is registered here.
    if (currentclause_ && currentclause_->isThisVariable_eTerm(object))
      namedTerm_registerFactUsage_IfAny(member);
  }
  // Visited even when the selector has no member, so that whatever the object expression uses is
  // still recorded.
  visit_eTerm(object);
}

} // namespace cvx::compiler::preGenerationCheck
