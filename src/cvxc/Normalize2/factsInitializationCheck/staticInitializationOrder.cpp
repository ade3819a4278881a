// One clause of a facts initializer: the body is cut into static initialisations (each ends with
// the assertion of one fact), the facts that each value reads are found by the dependency walk,
// fact variables that read themselves are reported (c211), reads of facts that no initializer
// sets are reported (c310), and when an initialisation reads a fact that the clause sets only
// later, the clause is replaced by one in which every initialisation follows those it reads.
#include "cvxc/Normalize2/factsInitializationCheck/factsCheck.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>
#include <span>

namespace cvx::compiler::factsInitializationCheck {

void factsCheck::checkStaticFactsInitialization_Clause(const eClause* clause, std::uint32_t arity) {
  const bool continued = std::exchange(tobecontinued_, true);
  const eClause* actual = _getActualClause(clause, arity);
  visitedclause_.insert(clause->info);
  visitedclause_.insert(actual->info);
  std::vector<const eTerm*> rest;
  staticFactInitList list = _clauseBody2staticFactInitList(actual->body, rest);
  check_StaticInitializationAll_dependsOnStaticallyIntializedFactOnly(list);
  if (check_StaticFactInitializationOrder(actual->info, list)) {
    // The conjuncts after the last assertion stay at the end, unchanged.
    std::vector<const eTerm*> terms;
    for (const staticFactInit& init : list) terms.insert(terms.end(), init.terms.begin(), init.terms.end());
    terms.insert(terms.end(), rest.begin(), rest.end());
    const eTerm* body = eTools::_mk_andTerm_list(mkList<eTerm>(std::span<const eTerm* const>(terms)));
    const eClause* rebuilt = mk_eClause(actual->info, actual->name, actual->arguments, actual->result, body);
    classimplementation_->delClauseFamily(mkList<eClause>({actual}));
    classimplementation_->addClauseFamily(mkList<eClause>({rebuilt}));
  }
  tobecontinued_ = continued;
}

const eClause* factsCheck::_getActualClause(const eClause* clause, std::uint32_t arity) const {
  // A monitor's initializer only calls the local predicate that holds the initialisations.
  const eTerm* body = clause->body;
  const eTerm* callee = nullptr;
  if (is<eTerm::termapplication>(body) && as<eTerm::termapplication>(body).arguments.size() == arity)
    callee = as<eTerm::termapplication>(body).applied;
  else if (is<eTerm::andterm>(body) && is<eTerm::bind>(as<eTerm::andterm>(body).left) &&
           is<eTerm::termapplication>(as<eTerm::andterm>(body).right) &&
           as<eTerm::termapplication>(as<eTerm::andterm>(body).right).arguments.size() == 1)
    callee = as<eTerm::termapplication>(as<eTerm::andterm>(body).right).applied;
  if (!callee) return clause;
  const eSelector* selector = eTools::_tryGetSelector_eTerm(callee);
  if (!selector) return clause;
  const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
  if (!member || !is<eMemberDeclaration::predicate>(member)) return clause;
  const auto family = classimplementation_->_lookUp_ClauseFamily(eClassImplementationScope::clauseProperties{
      selector->name.symbol, arity, eEllipsis::noellipsis, basicTypes::predicateOrFunction::predicatekind});
  if (!family || family->size() != 1) return clause;
  return (*family)[0];
}

factsCheck::staticFactInitList factsCheck::_clauseBody2staticFactInitList(const eTerm* body,
                                                                          std::vector<const eTerm*>& rest) {
  staticFactInitList list;
  if (is<eTerm::succeedterm>(body) || is<eTerm::noterm>(body)) return list;
  const eList<eTerm> split = eTools::_splitAndTerm(body, {});
  const std::vector<const eTerm*> conjuncts(split.begin(), split.end());
  gatherDependencies_forStaticFactsInitialization(conjuncts);
  std::vector<const eTerm*> group;
  for (const eTerm* conjunct : conjuncts) {
    group.push_back(conjunct);
    const eTerm* asserted = _tryGetAssertedFactTerm(conjunct);
    if (!asserted) continue;
    eFactInfo* fact = _getFactInfo_eTerm(asserted);
    std::vector<dependency> dependencies = _getFactDependencies_withRecursionCheck(fact);
    if (isSingleUserFact(fact)) registerSingleFactInitialization(fact, initMode::im_staticinitialization);
    list.push_back(staticFactInit{fact, std::exchange(group, {}), std::move(dependencies)});
  }
  rest = std::move(group);
  cleanup_Dependencies();
  return list;
}

void factsCheck::gatherDependencies_forStaticFactsInitialization(const std::vector<const eTerm*>& conjuncts) {
  const visitorMode previous = std::exchange(visitormode_, visitorMode::vm_checkdependence);
  for (const eTerm* conjunct : conjuncts) visit_eTerm(conjunct);
  visitormode_ = previous;
}

void factsCheck::cleanup_Dependencies() {
  factdependency_.clear();
  variabledependency_.clear();
  factinrecursioncheck_.clear();
  currentassertedfact_ = nullptr;
  currentbindingvariable_ = nullptr;
}

namespace {
const std::vector<factsCheck::dependency> noDependencies;
}

std::vector<factsCheck::dependency> factsCheck::_getFactDependencies_withRecursionCheck(eFactInfo* fact) {
  fact->recursionFlag(0);
  const std::vector<dependency>* direct = factdependency_.find(fact);
  if (!direct) return {};
  if (!fact->isFactVariable()) return *direct;
  factinrecursioncheck_.clear();
  const bool acyclic = checkRecursiveStaticFactInitialisation_det(fact, *direct);
  factinrecursioncheck_.clear();
  return acyclic ? *direct : std::vector<dependency>{};
}

// Follows chains of fact variables from the root; fails at a cycle back to the root (reported)
// or at a fact variable already found in a cycle. An explicit stack: chains can be long.
bool factsCheck::checkRecursiveStaticFactInitialisation_det(eFactInfo* root,
                                                            const std::vector<dependency>& dependencies) {
  std::vector<std::pair<const std::vector<dependency>*, std::size_t>> pending{{&dependencies, 0}};
  while (!pending.empty()) {
    auto& [list, next] = pending.back();
    if (next == list->size()) {
      pending.pop_back();
      continue;
    }
    const dependency read = (*list)[next++];
    eFactInfo* fact = read.fact;
    if (!fact->isFactVariable()) continue;
    if (fact == root) {
      errorReport_recursion(root, read.at);
      return false;
    }
    if (fact->recursionFlag() != 0) return false;
    if (!factinrecursioncheck_.insert(fact).second) continue;
    const std::vector<dependency>* direct = factdependency_.find(fact);
    pending.emplace_back(direct ? direct : &noDependencies, 0);
  }
  return true;
}

void factsCheck::check_StaticInitializationAll_dependsOnStaticallyIntializedFactOnly(
    const staticFactInitList& list) {
  if (!tobecontinued_) return;
  for (const staticFactInit& init : list)
    for (const dependency& read : init.dependencies) {
      const singleFactInfo* entry = singlefact_.find(read.fact);
      if (!entry || entry->mode != initMode::im_staticinitialization)
        errorReport_incorrectSingleFactStaticInitialization(init.fact, read.fact);
    }
}

// Puts every initialisation after the initialisations of this clause whose facts it reads,
// moving as little as possible: initialisations that become ready together keep their order, and
// those that can never become ready (a cycle through facts that are not fact variables) keep
// their order at the end. Dependencies on facts that the clause does not set do not count. Gives
// true when the order changed.
bool factsCheck::check_StaticFactInitializationOrder(const eClauseInfo* clause,
                                                     staticFactInitList& list) const {
  if (!tobecontinued_) return false;
  const bool objectClause = clause->isObjectMember();
  std::unordered_map<const eFactInfo*, std::size_t> setBy;
  for (std::size_t i = 0; i < list.size(); ++i) setBy.emplace(list[i].fact, i);
  // For each initialisation, the other initialisations it waits for (each once).
  std::vector<std::vector<std::size_t>> waitsFor(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    for (const dependency& read : list[i].dependencies) {
      if (objectClause && read.fact->factKind() != eMemberKind::objectmember) continue;
      auto found = setBy.find(read.fact);
      if (found == setBy.end() || found->second == i) continue;
      auto& waits = waitsFor[i];
      if (std::find(waits.begin(), waits.end(), found->second) == waits.end()) waits.push_back(found->second);
    }
  bool ordered = true;
  for (std::size_t i = 0; i < list.size() && ordered; ++i)
    for (std::size_t w : waitsFor[i]) ordered = ordered && w < i;
  if (ordered) return false;

  // Passes: an initialisation is ready in the pass after the last of those it waits for.
  std::vector<std::size_t> missing(list.size());
  std::vector<std::vector<std::size_t>> waitedBy(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    missing[i] = waitsFor[i].size();
    for (std::size_t w : waitsFor[i]) waitedBy[w].push_back(i);
  }
  std::vector<std::size_t> order;
  std::vector<bool> placed(list.size(), false);
  std::vector<std::size_t> pass;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (missing[i] == 0) pass.push_back(i);
  while (!pass.empty()) {
    std::vector<std::size_t> next;
    for (std::size_t i : pass) {
      order.push_back(i);
      placed[i] = true;
      for (std::size_t waiting : waitedBy[i])
        if (--missing[waiting] == 0) next.push_back(waiting);
    }
    std::sort(next.begin(), next.end());
    pass = std::move(next);
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!placed[i]) order.push_back(i);
  if (std::is_sorted(order.begin(), order.end())) return false; // only a cycle was out of order
  staticFactInitList reordered;
  reordered.reserve(list.size());
  for (std::size_t i : order) reordered.push_back(std::move(list[i]));
  list = std::move(reordered);
  return true;
}

} // namespace cvx::compiler::factsInitializationCheck
