// The dynamic half of the facts initialisation check: every object single fact and object fact
// variable that no initializer sets must be set by every constructor. Each constructor body is
// walked along its paths (or, if-then-else and case terms merge what their branches set) and
// into the local clauses it calls; what is not set at its end is reported (c309).
#include "cvxc/Normalize2/factsInitializationCheck/factsCheck.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eScopeTools.h"

#include <algorithm>

namespace cvx::compiler::factsInitializationCheck {

namespace {

bool neverEnds(const cutMode::mode& m) {
  return !m.FailPreCut && !m.FailPostCut && !m.SucceedPreCut && !m.SucceedPostCut && !m.Backtrack;
}
bool isFailPreCutMode(const cutMode::mode& m) {
  return m.FailPreCut && !m.FailPostCut && !m.SucceedPreCut && !m.SucceedPostCut && !m.Backtrack;
}
bool isPostCutMode(const cutMode::mode& m) {
  return !m.FailPreCut && !m.SucceedPreCut && !m.Backtrack && (m.FailPostCut || m.SucceedPostCut);
}

using factList = std::vector<const eFactInfo*>;

// The facts of `a` that `b` holds too, in the order of `a`.
factList intersection(const factList& a, const factList& b) {
  factList both;
  for (const eFactInfo* fact : a)
    if (std::find(b.begin(), b.end(), fact) != b.end()) both.push_back(fact);
  return both;
}

} // namespace

void factsCheck::checkFactsInitialization_inDynamic() {
  if (!classimplementation_->is_objectProvider()) return;
  const bool ignored = std::exchange(ignoredependencyonclassfact_, true);
  const insertionOrderedMap<eFactInfo, singleFactInfo> all = singlefact_;
  insertionOrderedMap<eFactInfo, singleFactInfo> needed;
  for (auto& [fact, entry] : singlefact_.entries())
    if (entry.mode != initMode::im_staticinitialization && fact->isSingleUserObjectFact())
      needed.insert(fact, entry);
  std::vector<const eClause*> constructors;
  classimplementation_->_getClauseFamily_nd([&](eClauseFamily family) {
    if (family.empty()) return true;
    const eMemberDeclaration* member = family[0]->info->_tryGetMemberDeclaration();
    if (member && eTools::is_Constructor(member)) constructors.push_back(family[0]);
    return true;
  });
  for (const eClause* constructor : constructors) {
    singlefact_ = needed;
    checkConstructorClause(constructor);
  }
  singlefact_ = all;
  ignoredependencyonclassfact_ = ignored;
}

void factsCheck::checkConstructorClause(const eClause* clause) {
  tobecontinued_ = true;
  initedfactsindynamics_.clear();
  isconstructorclausecheck_ = true;
  check_eClause(clause);
  isconstructorclausecheck_ = false;
  for (auto& [fact, entry] : singlefact_.entries()) {
    auto* set = const_cast<eFactInfo*>(fact);
    if (fact->isSingleUserObjectFact() && initedfactsindynamics_.contains(fact))
      registerSingleFactInitialization(set, initMode::im_dynamicinitialization);
    else
      errorReport_noInitializationForSingleFact_inClause(set, entry.member, clause);
  }
}

// Walks the clause body unless the clause is already being walked further up the chain of
// calls (recursion) or is an initializer clause.
void factsCheck::check_eClause(const eClause* clause) {
  if (!visitedclause_.insert(clause->info).second) return;
  eClauseInfo* caller = std::exchange(currentclauseinfo_, clause->info);
  const visitorMode mode = std::exchange(visitormode_, visitorMode::vm_normal);
  sharedtermwalks_.emplace_back();
  visit_eTerm(clause->body);
  sharedtermwalks_.pop_back();
  visitormode_ = mode;
  visitedclause_.erase(clause->info);
  currentclauseinfo_ = caller;
}

void factsCheck::addinitfacts(const std::vector<const eFactInfo*>& facts) {
  for (const eFactInfo* fact : facts) initedfactsindynamics_.add(fact);
}

// --- Branches -------------------------------------------------------------------------------
// In the dependency walk the branches only record reads, which need no merge.

void factsCheck::visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  if (visitormode_ == visitorMode::vm_checkdependence) {
    eTermVisitorSupport::visit_orTerm(info, left, right);
    return;
  }
  const eList<eTerm> conjuncts = eTools::_splitAndTerm(left, {});
  std::uint32_t safe = 0;
  while (safe < conjuncts.size() && !eTools::canFail_eTerm(conjuncts[safe])) ++safe;
  for (std::uint32_t i = 0; i < safe; ++i) visit_eTerm(conjuncts[i]);
  const factList beforeFailure = _takeInitedFacts();
  for (std::uint32_t i = safe; i < conjuncts.size(); ++i) visit_eTerm(conjuncts[i]);
  const factList first = _takeInitedFacts();
  visit_eTerm(right);
  const factList second = _takeInitedFacts();
  const eTools::cutModeView leftView = eTools::_viewCutMode_eTerm(left);
  const cutMode::mode& leftMode = *leftView;
  addinitfacts(beforeFailure);
  if (neverEnds(*eTools::_viewCutMode_eTerm(right)) || isPostCutMode(leftMode)) {
    addinitfacts(first);
  } else if (isFailPreCutMode(leftMode)) {
    addinitfacts(first);
    addinitfacts(second);
  } else {
    addinitfacts(intersection(first, second));
  }
}

void factsCheck::visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                      const eTerm* elsePart) {
  if (visitormode_ == visitorMode::vm_checkdependence) {
    eTermVisitorSupport::visit_ifThenElseTerm(info, condition, thenPart, elsePart);
    return;
  }
  visit_eTerm(condition);
  const factList beforeBranches = _takeInitedFacts();
  visit_eTerm(thenPart);
  const factList thenFacts = _takeInitedFacts();
  visit_eTerm(elsePart);
  const factList elseFacts = _takeInitedFacts();
  const bool thenEnds = !neverEnds(*eTools::_viewCutMode_eTerm(thenPart));
  const bool elseEnds = !neverEnds(*eTools::_viewCutMode_eTerm(elsePart));
  addinitfacts(beforeBranches);
  if (thenEnds && elseEnds)
    addinitfacts(intersection(thenFacts, elseFacts));
  else if (thenEnds)
    addinitfacts(thenFacts);
  else if (elseEnds)
    addinitfacts(elseFacts);
}

void factsCheck::visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                  const eTerm* otherwise) {
  if (visitormode_ == visitorMode::vm_checkdependence) {
    eTermVisitorSupport::visit_commonCase(info, value, cases, otherwise);
    return;
  }
  visit_eLocation(value);
  const factList before = _takeInitedFacts();
  std::vector<factList> alternatives;
  if (!is<eTerm::noterm>(otherwise)) {
    visit_eTerm(otherwise);
    alternatives.push_back(_takeInitedFacts());
  }
  for (const eCaseMatch* match : cases) {
    visit_eTerm(match->branch);
    alternatives.push_back(_takeInitedFacts());
  }
  addinitfacts(before);
  if (alternatives.empty()) return;
  // With one alternative its facts are set after the term; with more, those every one sets.
  factList common = alternatives[0];
  for (std::size_t i = 1; i < alternatives.size(); ++i) common = intersection(common, alternatives[i]);
  addinitfacts(common);
}

// A shared term is walked at every place that refers to it, in the state of that place. In a
// constructor, a place with the same facts set as one walked before in the same body gets the
// facts that walk left, without walking again: the answers are the same, a use of an unfinished
// object found by that walk is reported once (a second walk would only repeat the same line),
// and shared terms that refer to each other cost one walk per state, not one per path.
void factsCheck::visit_termReference(eTermReferenceInfo* info) {
  info->visitLabel(nullptr);
  if (!isconstructorclausecheck_ || visitormode_ != visitorMode::vm_normal || sharedtermwalks_.empty()) {
    eTermVisitorSupport::visit_termReference(info);
    return;
  }
  for (const sharedTermWalk& walk : sharedtermwalks_.back()[info]) {
    if (walk.before != initedfactsindynamics_.list()) continue;
    initedfactsindynamics_.clear();
    addinitfacts(walk.after);
    return;
  }
  std::vector<const eFactInfo*> before = initedfactsindynamics_.list();
  eTermVisitorSupport::visit_termReference(info);
  sharedtermwalks_.back()[info].push_back({std::move(before), initedfactsindynamics_.list()});
}

} // namespace cvx::compiler::factsInitializationCheck
