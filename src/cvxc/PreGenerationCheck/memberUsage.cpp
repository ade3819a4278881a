// Member usage: every visited term that names a member marks it used (a domain with all its
// functors, a functor with its fact); a local predicate's first use queues its deferred clause.
// After the walk the local predicates, properties and constants that nothing used are reported
// (c654), and an anyflow predicate used with one flow pattern only gets c655 at its first use.
#include "cvxc/PreGenerationCheck/commonPass.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::preGenerationCheck {

namespace {
constexpr auto used = eMemberInfo::isUsedState::usedstate;
}

void commonPass::usageOfMember(const eMemberDeclaration* member) {
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(member->kind)) {
  case K::predicate:
    return usageOfMember_Predicate(static_cast<ePredicateInfo*>(member->info));
  case K::functor:
    return usageOfMember_Functor(static_cast<eFunctorInfo*>(member->info));
  case K::fact:
  case K::factvariable:
    return usageOfMember_Fact(static_cast<eFactInfo*>(member->info));
  case K::domain:
    return usageOfMember_Domain(static_cast<eDomainInfo*>(member->info));
  case K::constant:
  case K::constructor:
  case K::reservedterm:
  case K::property:
    member->info->setUsed(used);
    return;
  }
}

void commonPass::usageOfMember_Predicate(ePredicateInfo* predicate) {
  if (isPostponedLocalPredicate(predicate)) usedlocalpredicate_.push_back(predicate);
  markLocalPredicateAsUsed(predicate);
}

void commonPass::usageOfMember_Fact(eFactInfo* fact) {
  fact->setUsed(used);
  fact->factFunctor()->setUsed(used);
}

void commonPass::usageOfMember_Functor(eFunctorInfo* functor) {
  functor->setUsed(used);
  if (eFactInfo* fact = functor->_tryGet_FactInfo()) fact->setUsed(used);
}

void commonPass::usageOfMember_Domain(eDomainInfo* domain) {
  domain->setUsed(used);
  const eTypeExpression* type = domain->_getType();
  if (!is<eTypeExpression::compoundtype>(type)) return;
  for (const eMemberDeclaration* member : as<eTypeExpression::compoundtype>(type).functors)
    if (is<eMemberDeclaration::functor>(member))
      usageOfMember_Functor(static_cast<eFunctorInfo*>(member->info));
}

void commonPass::visit_eTypeName(const eTypeName* name) {
  if (name->info->isDeclared()) usageOfMember_Domain(name->info->domainInfo());
}

void commonPass::markLocalPredicateAsUsed(ePredicateInfo* predicate) {
  if (predicate->_getUsed() == used) return;
  predicate->setUsed(used);
  eAnyflowInfo* anyflow = predicate->isClonedViaAnyFlow();
  if (!anyflow || anyflow->_getTotalClones() != 1) return;
  if (const eFlowPattern* flow = eTools::_tryGetFlowPattern_arrowType(predicate->_getType()))
    messageMgr::warning(predicate->_getCursor(),
                        message::anyflowpredicateusedonlyonce(eTools::_predicate2Message(predicate),
                                                              eTools::_flowPattern2Message(flow)));
}

// A constant counts as used by clause bodies, delegations and the values of the constants
// visited before it.
void commonPass::processLocalConstantAll(const std::vector<const eMemberDeclaration*>& constants) {
  for (const eMemberDeclaration* member : constants) processLocalConstant(member);
}

void commonPass::processLocalConstant(const eMemberDeclaration* member) {
  auto* constant = static_cast<eConstantInfo*>(member->info);
  if (const std::optional<calculate::termValue> value = constant->_tryGetValue();
      value && value->kind == calculate::termValue::Kind::value) {
    const visitorContext context{member, nullptr, nullptr};
    const visitorContext* outer = std::exchange(visitorcontext_, &context);
    visit_eTerm(value->term);
    visitorcontext_ = outer;
  }
  if (constant->_getUsed() != used)
    messageMgr::warningMadeWhenKept(constant->_getCursor(), message::messageKind::unusedentity, [&] {
      return message::unusedentity(u"local constant", eTools::_localMember2Message(member));
    });
}

// `predicates` in the order of the names table: those still deferred were never met.
void commonPass::analyseLocalPredicatesUsage(const std::vector<ePredicateInfo*>& predicates) {
  for (const postponedClause& postponed : postponedlocalpredicateclause_)
    if (postponed.predicate->_getUsed() != used)
      maybeReport_unusedPredicateOrProperty(postponed.predicate, postponed.clause);
  std::vector<ePredicateInfo*> neverMet;
  for (ePredicateInfo* predicate : predicates)
    if (isPostponedLocalPredicate(predicate)) neverMet.push_back(predicate);
  for (ePredicateInfo* predicate : neverMet) maybeReport_unusedPredicateOrProperty(predicate, nullptr);
}

void commonPass::maybeReport_unusedPredicateOrProperty(ePredicateInfo* predicate, const eClauseInfo* clause) {
  predicate->setUsed(eMemberInfo::isUsedState::unusedstate);
  if (!needsReport_unusedPredicateOrProperty(predicate)) return;
  // Past the display's bound the texts are not made (many unused predicates are common).
  messageMgr::warningMadeWhenKept(predicate->_getCursor(), message::messageKind::unusedentity, [&] {
    if (ePropertyInfo* property = predicate->implementationOfPropertyOpt())
      return message::unusedentity(u"local property", eTools::_property2Message(property));
    return message::unusedentity(u"local predicate", eTools::_predicateWithFlow2Message(predicate));
  });
  if (clause) messageMgr::seeAlso(clause->_getCursor());
}

// Unused variants of an anyflow predicate of which several were made are not reported.
bool commonPass::needsReport_unusedPredicateOrProperty(ePredicateInfo* predicate) const {
  if (eAnyflowInfo* anyflow = predicate->isClonedViaAnyFlow()) return anyflow->_getTotalClones() <= 1;
  const eFlowPattern* flow = eTools::_tryGetFlowPattern_arrowType(predicate->_getMayBeNormalizedType());
  if (flow && is<eFlowPattern::anyflowpattern>(flow)) {
    // The anyflow information of an anyflow predicate's type.
    if (eAnyflowInfo* anyflow = as<eFlowPattern::anyflowpattern>(flow).info)
      return anyflow->_getTotalClones() == 0;
  }
  return true;
}

} // namespace cvx::compiler::preGenerationCheck
