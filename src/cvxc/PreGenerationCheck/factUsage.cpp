// Fact usage: every fact operation and every name of a fact records whether it sets the fact
// (assertions) or reads it (calls, retractions, tests). After the walk each fact of the
// implementation is reported when it is read but never set (c661), set but never read (c662)
// or neither (c654); a semi-single fact variable that is never tested for the erroneous value
// gets c668.
#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::preGenerationCheck {

namespace {

// True for exactly one argument that is the erroneous value; an empty list or a list of two gives
// false, so those operations go on to be recorded.
bool isOnlyErroneousValue(eList<eTerm> arguments) {
  return arguments.size() == 1 && is<eTerm::erroneousvalue>(arguments[0]);
}

// Operations that touch no fact value: a retract-all of anonymous arguments without a test,
// and any operation on the erroneous value.
bool isNotFactUsage(const eTerm* fact, const eTerm* test, eFactOperationKind kind) {
  // A bare name or a location has no argument list to judge, so it counts as usage whatever the
  // operation.
  if (!is<eTerm::termapplication>(fact)) return false;
  const eList<eTerm> arguments = as<eTerm::termapplication>(fact).arguments;
  // Only a retract-all has the second exemption: with a test, or with one argument that is not
  // anonymous, the fact's values matter and the operation is recorded as a read.
  if (kind == eFactOperationKind::retractionall)
    return isOnlyErroneousValue(arguments) ||
           (eTools::isTestAbsent_factOperation(test) && eTools::isAllAnonymousArguments(arguments));
  return isOnlyErroneousValue(arguments);
}

// A domain that is not a compound type gives an empty list, so callers can loop over the result
// without testing the type first.
eList<eMemberDeclaration> compoundMembers(eDomainInfo* domain) {
  const eTypeExpression* type = domain->_getType();
  return is<eTypeExpression::compoundtype>(type) ? as<eTypeExpression::compoundtype>(type).functors
                                                 : eList<eMemberDeclaration>{};
}

} // namespace

void commonPass::visit_factOperation(eTermInfo*, const eTerm* fact, const eFactLocation* result,
                                     const eTerm* second, eFactOperationKind operation) {
  if (is<eFactLocation::location>(result)) visit_eLocation(as<eFactLocation::location>(result).where);
  // The usage is recorded here with the real operation kind, before the walk goes down into the
  // fact term.
  factTerm_registerFactUsage(fact, second, operation);
  if (is<eTerm::termapplication>(fact)) {
    const auto& application = as<eTerm::termapplication>(fact);
    // The flag covers only the applied name. It is down again before the arguments are visited, so
    // a fact named inside an argument is walked as an ordinary term and not as the target of this
    // operation.
    isunderfactoperation_ = true;
    visit_eTerm(application.applied);
    isunderfactoperation_ = false;
    checkContext_factTerm(application.applied);
    visit_eTerm_list(application.arguments);
  } else {
    visit_eTerm(fact);
  }
  visit_eTerm(second);
}

void commonPass::factTerm_registerFactUsage(const eTerm* fact, const eTerm* test, eFactOperationKind kind) {
  if (isNotFactUsage(fact, test, kind)) return;
  // A fact held in a variable can be any fact of the variable's domain, so the operation is
  // recorded for all of them: asserting a variable whose domain has three facts marks all three as
  // set.
  if (is<eTerm::location>(fact)) {
    eDomainInfo* domain = eTypeTools::_getTypeBaseDomainInfo(
        eTools::_getEVariableInfo(as<eTerm::location>(fact).where)->_getType());
    if (!domain) return;
    domain->setUsed(eMemberInfo::isUsedState::usedstate);
    for (const eMemberDeclaration* member : compoundMembers(domain)) registerFactMemberUsage(member, kind);
    return;
  }
  // A term without a selector, or a selector without a member declaration, records nothing.
  if (const eSelector* selector = eTools::_tryGetSelector_eTerm_full(fact))
    if (const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration())
      registerFactMemberUsage(member, kind);
}

void commonPass::registerFactMemberUsage(const eMemberDeclaration* member, eFactOperationKind kind) {
  // The member is marked used even when it turns out not to be a fact; only a fact, or the functor
  // of one, also enters the read and set records.
  usageOfMember(member);
  if (eFactInfo* fact = eTools::_tryGetFactInfoFromFactOrFunctor(member)) registerFactUsage(fact, kind);
}

void commonPass::registerFactUsage(eFactInfo* fact, eFactOperationKind kind) {
  // Only the two assertion kinds set a fact. Every other kind, retractions included, counts as a
  // read. Internal facts are not inserted into factusage_ here, so ask isFactUsed and not the set
  // itself.
  if (kind == eFactOperationKind::assertiona || kind == eFactOperationKind::assertionz)
    factassert_.insert(fact);
  else if (!isFactUsed(fact))
    factusage_.insert(fact);
}

// An internal fact always counts as read.
bool commonPass::isFactUsed(eFactInfo* fact) const {
  // Because of this, analyseFactUsage can report an internal fact only as never set, not as never
  // read or unused.
  return fact->isInternal() || factusage_.contains(fact);
}

void commonPass::namedTerm_registerFactUsage_IfAny(const eMemberDeclaration* member) {
  if (eFactInfo* fact = eTools::_tryGetFactInfoFromFactOrFunctor(member)) {
    // Naming a fact counts as a read only; it does not make the fact count as set.
    registerFactUsage(fact, eFactOperationKind::factcall);
    return;
  }
  if (!is<eMemberDeclaration::constant>(member)) return;
  // The name of a fact database used as a value reads and sets all its facts (reads only inside
  // the arguments of the built-in that retracts a database).
  const eTerm* value = static_cast<eConstantInfo*>(member->info)->_tryGetValueTerm();
  if (!value || !is<eTerm::typeexpressionterm>(value)) return;
  const eTypeExpression* type = as<eTerm::typeexpressionterm>(value).type;
  if (!is<eTypeExpression::typename_>(type)) return;
  const eTypeName* name = as<eTypeExpression::typename_>(type).name;
  // Only a declared database named without a scope qualifier goes further; a qualified name
  // records nothing here.
  if (!is<eScopeExprOpt::noscope>(name->scope) || !name->info->isDeclared()) return;
  eDomainInfo* domain = name->info->domainInfo();
  if (!is<eTypeExpression::compoundtype>(domain->_getType())) return;
  domain->setUsed(eMemberInfo::isUsedState::usedstate);
  for (const eMemberDeclaration* element : compoundMembers(domain)) {
    eFactInfo* fact = eTools::_tryGetFactInfoFromFactOrFunctor(element);
    // A compound domain may list members that are not facts; they have no usage to record.
    if (!fact) continue;
    registerFactUsage(fact, eFactOperationKind::factcall);
    // For a database with facts a and b, an ordinary use of its name leaves both read and set, so
    // neither is reported. Under the retracting built-in both are only read, and c661 follows
    // unless something else asserts them.
    if (!underretractfactdb_) registerFactUsage(fact, eFactOperationKind::assertionz);
  }
}

void commonPass::processDelegations() {
  currentimplementation_->_getDelegation_nd([&](const eDelegation* delegation) {
    const eTerm* term = is<eDelegation::interfacedelegation>(delegation)
                            ? as<eDelegation::interfacedelegation>(delegation).object
                            : as<eDelegation::predicatedelegation>(delegation).object;
    // A fact that holds the object delegated to is read by the delegation, although no clause body
    // may name it. Without this it could be reported as never read.
    if (is<eTerm::namedterm>(term))
      if (const eMemberDeclaration* member =
              as<eTerm::namedterm>(term).selector->info->_tryGetMemberDeclaration())
        registerFactMemberUsage(member, eFactOperationKind::factcall);
    return true;
  });
}

void commonPass::checkErroneousFacts(const std::vector<eFactInfo*>& variables) {
  for (eFactInfo* fact : variables) {
    // Only variables that use the erroneous value as their unset state matter, and one test for
    // that value anywhere is enough to keep the variable quiet.
    if (fact->factRepresentationKind() != basicTypes::factRepresentationKind::representfactas_erroneous ||
        fact->isCheckedForErroneousValue())
      continue;
    const eList<eTypeExpression> arguments =
        eTools::_getArguments_arrowType(fact->factFunctor()->_getMayBeNormalizedType());
    // A fact variable holds one value, so its functor type must have exactly one argument; the
    // test below reads arguments[0] and relies on this.
    if (arguments.size() != 1)
      messageMgr::internalError(fact->_getCursor(), u"[FactVariableType]: a fact variable of ",
                                arguments.size(), u" values");
    // The warning is limited to types represented by value that are not interfaces.
    if (!eTypeTools::is_TypeRepresentedByValue(arguments[0]) ||
        eTypeTools::_tryGetInterface_eTypeExpression(arguments[0]))
      continue;
    messageMgr::warning(fact->_getCursor(),
                        message::semisinglefactisnevercheckedforerroneous(eTools::_fact2Message(fact)));
  }
}

// Reads the records collected by the walk and by processDelegations, so both must be finished
// first; a usage registered later would come too late to prevent a warning. The list may hold only
// facts, because the fact information is used without a null test.
void commonPass::analyseFactUsage(const std::vector<const eMemberDeclaration*>& facts) {
  for (const eMemberDeclaration* member : facts) {
    // A member that already carries an error, such as c530 from checkContext, gets no usage
    // warning on top.
    if (member->info->errorFlag()) continue;
    eFactInfo* fact = eTools::_tryGetFactInfo(member);
    const bool read = isFactUsed(fact);
    const bool set = isFactAsserted(fact);
    if (read && set) continue;
    // Facts both read and set have left the loop, so read here means never set, and set means
    // never read. A fact that is asserted twice and never called has read false and set true,
    // which gives unreferencedentity.
    const message::messageKind kind = read  ? message::messageKind::notassigned
                                      : set ? message::messageKind::unreferencedentity
                                            : message::messageKind::unusedentity;
    // The message text is built only inside the callback, whose choice must stay in step with the
    // kind passed beside it.
    messageMgr::warningMadeWhenKept(fact->_getCursor(), kind, [&] {
      const std::u16string text = eTools::_member2Message(member);
      return read  ? message::notassigned(u"fact", text)
             : set ? message::unreferencedentity(u"fact", text)
                   : message::unusedentity(u"fact", text);
    });
  }
}

} // namespace cvx::compiler::preGenerationCheck
