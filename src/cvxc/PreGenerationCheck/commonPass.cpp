// The driver of the common pass and its clause scheduling: every one-clause family whose clause
// is not erroneous is visited once, except that the clause of a local predicate not yet known
// to be used is deferred; a use queues the predicate, and the queue is drained after the last
// family, so uses made while draining are taken in their turn.
#include "cvxc/PreGenerationCheck/commonPass.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/readAhead.h"

namespace cvx::compiler::preGenerationCheck {

void commonPass::doPreGenerationCheck() {
  processClauseAll();
  processDelegations();
  const closingMembers members = takeClosingMembers();
  processLocalConstantAll(members.constants);
  checkErroneousFacts(members.factVariables);
  analyseFactUsage(members.facts);
  analyseLocalPredicatesUsage(members.predicates);
}

// The non-domain members in the order of the names table (domains hold none of these).
commonPass::closingMembers commonPass::takeClosingMembers() const {
  closingMembers members;
  currentimplementation_->_scopeSupport()->_getNonDomain_nd([&](const eMemberDeclaration* member) {
    if (is<eMemberDeclaration::constant>(member)) members.constants.push_back(member);
    if (is<eMemberDeclaration::factvariable>(member))
      members.factVariables.push_back(static_cast<eFactInfo*>(member->info));
    if (eTools::_tryGetFactInfo(member)) members.facts.push_back(member);
    if (ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member))
      members.predicates.push_back(predicate);
    return true;
  });
  return members;
}

void commonPass::visit_eTerm(const eTerm* term) {
  if (is<eTerm::location>(term)) {
    const auto& t = as<eTerm::location>(term);
    readAhead(t.where);
    visit_location(t.info, t.where);
  } else if (is<eTerm::namedterm>(term)) {
    const auto& t = as<eTerm::namedterm>(term);
    visit_namedTerm(t.info, t.scope, t.selector);
  } else {
    eTermVisitorSupport::visit_eTerm(term);
  }
}

void commonPass::visit_eTerm_list(eList<eTerm> terms) {
  for (const eTerm* term : terms) visit_eTerm(term);
}

// Each conjunct in order, as the default walk takes them: the spine's links have no handler of
// their own here.
void commonPass::visit_andTerm(eFormulaInfo*, const eTerm* left, const eTerm* right) {
  for (;;) {
    visit_eTerm(left);
    if (!is<eTerm::andterm>(right)) break;
    const auto& next = as<eTerm::andterm>(right);
    readAhead(next.left);
    readAhead(next.right);
    left = next.left;
    right = next.right;
  }
  visit_eTerm(right);
}

const eMemberDeclaration* commonPass::_tryGetMember_fromContext() const {
  const visitorContext* context = visitorcontext_;
  while (context && !context->member) context = context->outer;
  return context ? context->member : nullptr;
}

void commonPass::processClauseAll() {
  std::vector<const eClause*> clauses;
  currentimplementation_->_getClauseFamily_nd([&](eClauseFamily family) {
    if (family.size() == 1 && !family[0]->info->errorFlag()) clauses.push_back(family[0]);
    return true;
  });
  eTree::clauseSequenceReadAhead ahead(clauses, earlier_, older_);
  for (const eClause* clause : clauses) {
    ahead.reached(clause);
    processObligatoryClause_OrSavePostponedInfo(clause->info, clause->body);
  }
  while (!usedlocalpredicate_.empty()) {
    ePredicateInfo* predicate = usedlocalpredicate_.front();
    usedlocalpredicate_.pop_front();
    processPostponedLocalPredicate(predicate);
  }
}

void commonPass::processObligatoryClause_OrSavePostponedInfo(eClauseInfo* clause, const eTerm* body) {
  const eMemberDeclaration* member = clause->_tryGetMemberDeclaration();
  ePredicateInfo* predicate = member ? eTools::_tryGetPredicateInfo(member) : nullptr;
  if (!predicate || predicate->_getUsed() == eMemberInfo::isUsedState::unusedstate) return;
  if (isPostponedLocalPredicate(predicate)) {
    firstpostponed_.try_emplace(predicate, postponedlocalpredicateclause_.size());
    postponedlocalpredicateclause_.push_back({predicate, clause, body});
    return;
  }
  predicate->setUsed(eMemberInfo::isUsedState::usedstate);
  processClause(member, clause, body);
}

// Clauses of these predicates run without a visible call.
static bool isInternalObligatoryPredicate_ByName(std::u16string_view name) {
  return name == u"_class_facts_initializer" || name == u"_object_facts_initializer" ||
         name == u"@create_object" || name == u"finalize";
}

bool commonPass::isPostponedLocalPredicate(ePredicateInfo* predicate) const {
  if (!predicate->isLocal() || predicate->_getUsed() != eMemberInfo::isUsedState::unknownstate) return false;
  eScope* scope = predicate->getOwnScope();
  if (!scope || !scope->_isClassImplementation()) return false;
  if (predicate->isWrapConstructor() || predicate->isConstructor()) return false;
  return !isInternalObligatoryPredicate_ByName(predicate->originalName());
}

void commonPass::processClause(const eMemberDeclaration* member, eClauseInfo* clause, const eTerm* body) {
  const visitorContext context{member, nullptr, nullptr};
  const visitorContext* outer = std::exchange(visitorcontext_, &context);
  currentclause_ = clause;
  deletedvariablesof_ = nullptr; // taken again when this clause asks
  visit_eTerm(body);
  currentclause_ = nullptr;
  visitorcontext_ = outer;
}

void commonPass::processPostponedLocalPredicate(ePredicateInfo* predicate) {
  const auto found = firstpostponed_.find(predicate);
  if (found == firstpostponed_.end()) return;
  const postponedClause& postponed = postponedlocalpredicateclause_[found->second];
  markLocalPredicateAsUsed(predicate);
  processClause(postponed.clause->_getMemberDeclaration(), postponed.clause, postponed.body);
}

} // namespace cvx::compiler::preGenerationCheck
