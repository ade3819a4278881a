/*
 * Rebuilds a clause body without goals that control cannot reach and without cut scopes that hold
 * no cut, and reports dropped code. A recursive walk takes the terms in source order and hands
 * along a flag telling whether a cut was met in the current scope; once the parts of a control
 * construct are walked, their cut modes decide what stays. Dropped goals are only collected on the
 * way, because a shared sub-term can be judged only when its uses have been counted. The tables
 * live in one static pass object, so startClause must empty them before each walk.
 */
#include "cvxc/Normalize2/unreachOptimize.h"

#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <cstdint>

namespace cvx::compiler {

namespace {

// The decisions read only which outcomes a goal's cut mode has, never where they arise.
using outcomes = cutMode::outcomes;
bool neverSucceeds(outcomes mode) {
  return !mode.has(outcomes::SucceedPreCut) && !mode.has(outcomes::SucceedPostCut);
}
bool neverFails(outcomes mode) {
  return !mode.has(outcomes::FailPreCut) && !mode.has(outcomes::FailPostCut);
}
// Backtrack counts only here. A goal whose one outcome is Backtrack passes both neverSucceeds and
// neverFails but not this test, so a foreach over it is kept.
bool neverReturns(outcomes mode) {
  return neverSucceeds(mode) && neverFails(mode) && !mode.has(outcomes::Backtrack);
}
bool isCodeFreeSucceed(const eTerm* term) {
  return is<eTerm::succeedterm>(term) && !as<eTerm::succeedterm>(term).info->needsCodesGeneration();
}

// A removed bind of an anonymous or underscore variable, or of an argument to the variable that
// lives in an argument, did nothing the writer would miss.
bool isUnreachableCodeRegistrationRequired_bind(const eLocation* where, const eTerm* value) {
  if (!is<eTerm::location>(value)) return true;
  const eLocation* bound = as<eTerm::location>(value).where;
  if (is<eLocation::anonymous>(bound)) return false;
  if (is<eLocation::variablename>(bound) &&
      eTools::isUndescoredName(std::u16string_view(as<eLocation::variablename>(bound).name.text)))
    return false;
  const eLocation* place = where->info && where->info->isVariableInfoSet()
                               ? eTools::_getVariableInfo(where)->_tryGetSameAsLocation()
                               : nullptr;
  return !(place && is<eLocation::argument>(place) && is<eLocation::argument>(bound));
}

// Filters what is worth a report. Succeed and fail terms count only while their diagnostics flag
// is on, and _unreach_andTerm switches it off on a fail it has dealt with.
bool isUnreachableCodeRegistrationRequired(const eTerm* term) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::termreference:
    return true;
  case eTerm::Kind::succeedterm:
    return as<eTerm::succeedterm>(term).info->isDiagnosticsEnabled();
  case eTerm::Kind::failterm:
    return as<eTerm::failterm>(term).info->isDiagnosticsEnabled();
  case eTerm::Kind::bind:
    return isUnreachableCodeRegistrationRequired_bind(as<eTerm::bind>(term).where,
                                                      as<eTerm::bind>(term).value);
  default:
    return true;
  }
}

} // namespace

// A clause in error is returned untouched. Otherwise a new clause is made around the walked body,
// while its arguments and result are taken over without a walk.
const eClause* unreachOptimize::_unreachOptimize(const eClause* clause) {
  if (clause->info->errorFlag()) return clause;
  // Most clauses fill few of the tables, or none: making and destroying them per clause cost more
  // than emptying the ones that were filled.
  static unreachOptimize pass;
  // A cloned clause is reduced in the same way, but nothing is reported for it.
  pass.startClause(!clause->info->isCloned());
  const eTerm* body = pass._unreach_eTerm(clause->body, false).term;
  const eClause* result = mk_eClause(clause->info, clause->name, clause->arguments, clause->result, body);
  pass.reportAll();
  return result;
}

namespace {

// A hash table grown by a large clause is given back rather than emptied: emptying clears every
// bucket, and the small clauses that follow would pay for that room each time.
template <class Table> void emptyHashTable(Table& table) {
  if (table.empty()) return;
  if (table.bucket_count() > 64)
    table = Table();
  else
    table.clear();
}

} // namespace

void unreachOptimize::startClause(bool warnings) {
  needunreachablecodewarning_ = warnings;
  emptyHashTable(termreference_store_);
  emptyHashTable(termreferencewithcopiedterm_store_);
  emptyHashTable(unreachableReferenceIndex_);
  emptyHashTable(succeedterm_store_);
  unreachablecode_.clear();
  unreachableReferences_.clear();
}

// --- The walk ----------------------------------------------------------------------------------

namespace {

// Terms that hold no goal: the walk gives them back as they are, with the cut flag it was given.
// The arguments of most calls are of these kinds.
bool holdsNoGoal(const eTerm* term) {
  // A cut or succeed term must stay out of this list, as the first raises the cut flag and the
  // second is counted. A kind with goals inside must stay out too, or they would not be walked.
  // Fail can be listed because the conjunction or disjunction around it draws the conclusions.
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::location:
  case eTerm::Kind::constant:
  case eTerm::Kind::namedterm:
  case eTerm::Kind::typelib:
  case eTerm::Kind::typeexpressionterm:
  case eTerm::Kind::childthis:
  case eTerm::Kind::noterm:
  case eTerm::Kind::failterm:
  case eTerm::Kind::erroneousvalue:
  case eTerm::Kind::literalmatch:
  case eTerm::Kind::functormatch:
  case eTerm::Kind::boundnessoperation:
    return true;
  default:
    return false;
  }
}

} // namespace

// Returns the term together with the cut flag as it stands after it. Where nothing changed, many
// kinds give back the same pointer, and callers compare pointers to see whether a new parent is
// needed.
unreachOptimize::walked unreachOptimize::_unreach_eTerm(const eTerm* term, bool cut) {
  if (holdsNoGoal(term)) return {cut, term};
  walked out{cut, term};
  deepStack::call([&] { out = _unreach_kind(term, cut); });
  return out;
}

unreachOptimize::walked unreachOptimize::_unreach_kind(const eTerm* term, bool cut) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::succeedterm: {
    eSucceedTermInfo* info = as<eTerm::succeedterm>(term).info;
    // Counts how often each succeed info is met, so that reportAll can tell a succeed that occurs
    // once from one that occurs in several places.
    if (needunreachablecodewarning_) ++succeedterm_store_[info];
    return {cut, term};
  }
  case K::cutterm:
    return {true, term};
  case K::commoncase: {
    // The case is kept while no branch changes; its list of branches is made anew from the first
    // branch that changed.
    const auto& t = as<eTerm::commoncase>(term);
    eTree::smallVector<const eCaseMatch*, 8> cases;
    bool changed = false;
    for (const eCaseMatch* c : t.cases) {
      // The flag follows source order, not a path of execution: a cut in the first branch makes it
      // true for the second.
      const walked w = _unreach_eTerm(c->branch, cut);
      cut = w.cut;
      if (w.term != c->branch && !changed) {
        changed = true;
        for (const eCaseMatch* before : t.cases) {
          if (before == c) break;
          cases.push_back(before);
        }
      }
      if (changed) cases.push_back(w.term == c->branch ? c : mk_eCaseMatch(c->match, w.term));
    }
    const walked otherwise = _unreach_eTerm(t.otherwise, cut);
    if (!changed && otherwise.term == t.otherwise) return {otherwise.cut, term};
    const eList<eCaseMatch> list =
        changed ? mkList<eCaseMatch>(std::span<const eCaseMatch* const>(cases.begin(), cases.size()))
                : t.cases;
    return {otherwise.cut, mkTerm::commoncase(t.info, t.value, list, otherwise.term)};
  }
  case K::bind: {
    const auto& t = as<eTerm::bind>(term);
    const walked value = _unreach_eTerm(t.value, cut);
    return {value.cut, value.term == t.value ? term : mkTerm::bind(t.info, t.where, value.term)};
  }
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    const walked left = _unreach_eTerm(t.left, cut);
    const walked right = _unreach_eTerm(t.right, left.cut);
    if (left.term == t.left && right.term == t.right) return {right.cut, term};
    return {right.cut, mkTerm::unify(t.info, left.term, right.term)};
  }
  case K::cutscope: {
    const auto& t = as<eTerm::cutscope>(term);
    // The goal starts with a false flag so that a cut outside is not taken for one inside. The
    // incoming flag is handed on so that a cut inside does not mark the scope around it.
    const walked goal = _unreach_eTerm(t.goal, false);
    // A scope that holds no cut is its body.
    return {cut, goal.cut ? mkTerm::cutscope(t.info, goal.term) : goal.term};
  }
  case K::andterm: {
    // The spine in a loop: the conjuncts in source order, each walked with the cut flag the one
    // before hands out, the links joined innermost first, as nested walks would do it.
    const eTerm* joined = eTools::walkNestedLinks<eTerm::andterm>(
        term,
        [&](const eTerm* part) {
          const walked w = _unreach_eTerm(part, cut);
          cut = w.cut;
          return w.term;
        },
        [&](const eTerm::andterm& link, const eTerm* left, const eTerm* right) {
          return _unreach_andTerm(link.info, left, right, &link);
        });
    return {cut, joined};
  }
  case K::orterm: {
    const auto& t = as<eTerm::orterm>(term);
    const walked left = _unreach_eTerm(t.left, cut);
    const walked right = _unreach_eTerm(t.right, left.cut);
    return {right.cut, _unreach_orTerm(t.info, left.term, right.term)};
  }
  case K::notterm: {
    const auto& t = as<eTerm::notterm>(term);
    const walked goal = _unreach_eTerm(t.goal, cut);
    return {goal.cut, mkTerm::notterm(t.info, goal.term)};
  }
  case K::ifthenelseterm: {
    // The three parts are walked before any is dropped, so succeed terms and shared references in
    // a part that goes are counted as well.
    const auto& t = as<eTerm::ifthenelseterm>(term);
    const walked condition = _unreach_eTerm(t.condition, cut);
    const walked thenPart = _unreach_eTerm(t.thenPart, condition.cut);
    const walked elsePart = _unreach_eTerm(t.elsePart, thenPart.cut);
    return {elsePart.cut, _unreach_ifThenElseTerm(t.info, condition.term, thenPart.term, elsePart.term)};
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    const walked generator = _unreach_eTerm(t.generator, cut);
    const walked body = _unreach_eTerm(t.body, generator.cut);
    return {body.cut, _unreach_ForEach(t.info, generator.term, body.term)};
  }
  // A cut in any part of a try cuts the scope the try stands in: that scope is kept.
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    const walked goal = _unreach_eTerm(t.goal, false);
    const walked handler = _unreach_eTerm(t.handler, false);
    return {cut || goal.cut || handler.cut, mkTerm::trapterm(t.info, goal.term, t.error, handler.term)};
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    const walked goal = _unreach_eTerm(t.goal, false);
    const walked always = _unreach_eTerm(t.always, false);
    return {cut || goal.cut || always.cut, mkTerm::finallyterm(t.info, goal.term, always.term)};
  }
  case K::objectselectorapplication: {
    const auto& t = as<eTerm::objectselectorapplication>(term);
    const walked object = _unreach_eTerm(t.object, cut);
    return {object.cut, mkTerm::objectselectorapplication(t.info, object.term, t.selector)};
  }
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    walked callee = _unreach_eTerm(t.applied, cut);
    cut = callee.cut;
    // The arguments in order; a new list only from the first argument that changed.
    for (std::uint32_t i = 0; i < t.arguments.size(); ++i) {
      if (holdsNoGoal(t.arguments[i])) continue;
      const walked w = _unreach_eTerm(t.arguments[i], cut);
      cut = w.cut;
      if (w.term == t.arguments[i]) continue;
      // With three arguments and the first change in the second, k = 0 gives the old term, k = 1
      // the term already walked, and k = 2 is walked here. Walking an argument twice would count
      // its succeed terms and references twice. Since cut is carried from one call to the next, k
      // has to run upwards.
      const eList<eTerm> arguments = mkListOf<eTerm>(t.arguments.size(), [&](std::uint32_t k) {
        if (k < i) return t.arguments[k];
        if (k == i) return w.term;
        const walked next = _unreach_eTerm(t.arguments[k], cut);
        cut = next.cut;
        return next.term;
      });
      return {cut, mkTerm::termapplication(t.info, callee.term, arguments)};
    }
    if (callee.term == t.applied) return {cut, term};
    return {cut, mkTerm::termapplication(t.info, callee.term, t.arguments)};
  }
  case K::box: {
    const walked value = _unreach_eTerm(as<eTerm::box>(term).value, cut);
    return {value.cut, mkTerm::box(as<eTerm::box>(term).info, value.term)};
  }
  case K::unbox: {
    const walked value = _unreach_eTerm(as<eTerm::unbox>(term).value, cut);
    return {value.cut, mkTerm::unbox(as<eTerm::unbox>(term).info, value.term)};
  }
  case K::tobooleanoperation: {
    const walked goal = _unreach_eTerm(as<eTerm::tobooleanoperation>(term).goal, cut);
    return {goal.cut, mkTerm::tobooleanoperation(as<eTerm::tobooleanoperation>(term).info, goal.term)};
  }
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    const walked fact = _unreach_eTerm(t.fact, cut);
    const walked second = _unreach_eTerm(t.second, fact.cut);
    return {second.cut, mkTerm::factoperation(t.info, fact.term, t.result, second.term, t.operation)};
  }
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    const walked goal = _unreach_eTerm(t.goal, cut);
    return {goal.cut, mkTerm::findalloperation(t.info, t.collected, goal.term)};
  }
  case K::conversionoperation: {
    const auto& t = as<eTerm::conversionoperation>(term);
    const walked converted = _unreach_eTerm(t.term, cut);
    return {converted.cut, mkTerm::conversionoperation(t.info, t.type, converted.term)};
  }
  case K::termreference:
    return _unreach_termReference(as<eTerm::termreference>(term).info, cut);
  case K::anonymouspredicateterm: {
    const auto& t = as<eTerm::anonymouspredicateterm>(term);
    // The body has a cut scope of its own: it starts with a false flag, and the flag it ends with
    // is not handed out. A closure is left as it is.
    if (t.info->isClosure()) return {cut, term};
    return {cut, mkTerm::anonymouspredicateterm(t.info, t.arguments, t.result,
                                                _unreach_eTerm(t.body, false).term)};
  }
  default:
    return {cut, term};
  }
}

// --- Decisions ---------------------------------------------------------------------------------

const eTerm* unreachOptimize::_unreach_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                                               const eTerm* original) {
  if (isCodeFreeSucceed(left)) return right;
  if (is<eTerm::failterm>(left)) {
    // The diagnostics flag makes a fail report only once. In (fail, p), q the inner conjunction
    // registers p, clears the flag and returns the fail; the outer one then meets the same fail
    // and drops q without a report.
    eBaseTermInfo* failInfo = as<eTerm::failterm>(left).info;
    if (failInfo->isDiagnosticsEnabled()) {
      failInfo->isDiagnosticsEnabled(false);
      registerUnreachableCode_IfNeed(right);
    }
    return left;
  }
  if (isCodeFreeSucceed(right)) return left;
  // A left part that cannot succeed, such as one that raises an exception, never hands control to
  // the right part. A fail term has been dealt with above, where its flag is respected.
  if (neverSucceeds(eTools::_getCutModeOutcomes_eTerm(left))) {
    registerUnreachableCode_IfNeed(right);
    return left;
  }
  // A conjunction kept with the parts it had is that term.
  if (original && as<eTerm::andterm>(original).left == left && as<eTerm::andterm>(original).right == right)
    return original;
  return mkTerm::andterm(info, left, right);
}

const eTerm* unreachOptimize::_unreach_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) {
  if (is<eTerm::failterm>(left)) return right;
  if (is<eTerm::failterm>(right)) return left;
  // The right side is reached when the left one fails before a cut, or is retried after it
  // succeeded before a cut. If the left has neither outcome, as with a cut followed by p, where
  // the outcomes come after the cut, the right side is dead.
  const outcomes mode = eTools::_getCutModeOutcomes_eTerm(left);
  if (!mode.has(outcomes::SucceedPreCut) && !mode.has(outcomes::FailPreCut)) {
    registerUnreachableCode_IfNeed(right);
    return left;
  }
  return mkTerm::orterm(info, left, right);
}

const eTerm* unreachOptimize::_unreach_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition,
                                                      const eTerm* thenPart, const eTerm* elsePart) {
  const outcomes mode = eTools::_getCutModeOutcomes_eTerm(condition);
  // Such a condition would also pass the two tests below. Taken first, it is returned alone and
  // both parts are registered in source order.
  if (neverReturns(mode)) {
    registerUnreachableCode_IfNeed(thenPart);
    registerUnreachableCode_IfNeed(elsePart);
    return condition;
  }
  // Without failure the conditional is a conjunction with the then part, and a code-free succeed
  // as condition shrinks further to the then part alone.
  if (neverFails(mode)) {
    registerUnreachableCode_IfNeed(elsePart);
    return _unreach_andTerm(info, condition, thenPart);
  }
  // Without success it is a disjunction with the else part, and a fail term as condition shrinks
  // further to the else part alone.
  if (neverSucceeds(mode)) {
    registerUnreachableCode_IfNeed(thenPart);
    return _unreach_orTerm(info, condition, elsePart);
  }
  return mkTerm::ifthenelseterm(info, condition, thenPart, elsePart);
}

const eTerm* unreachOptimize::_unreach_ForEach(eFormulaInfo* info, const eTerm* generator,
                                               const eTerm* body) {
  // A generator that merely never succeeds does not drop the loop: it can still fail, which is how
  // a foreach ends, and control goes on after it.
  if (neverReturns(eTools::_getCutModeOutcomes_eTerm(generator))) {
    registerUnreachableCode_IfNeed(body);
    return generator;
  }
  return mkTerm::foreachterm(info, generator, body);
}

// --- Shared sub-terms --------------------------------------------------------------------------

unreachOptimize::walked unreachOptimize::_unreach_termReference(eTermReferenceInfo* reference, bool cut) {
  // Looks for a version of the shared sub-term made for the same incoming flag, so that it stays
  // shared and is not walked again. A version holds its reference info and the flags on entry and
  // exit. As the flag is a bool, at most two versions are stored per reference.
  std::vector<version>& versions = termreference_store_[reference];
  for (const version& v : versions)
    if (v.entry == cut) {
      registerTermReference_AsUsed(v.info);
      return {v.exit, mkTerm::termreference(v.info)};
    }
  if (!versions.empty()) {
    // A version for the other flag exists: the reference found in the body becomes the second.
    const version other = versions.front();
    // The first version may still hold terms of this body, since unchanged terms are kept by
    // pointer, so the second walk is given a copy.
    const eTerm* code = reference->term();
    if (termreferencewithcopiedterm_store_.insert(reference).second)
      code = eTools::_copyTerm_withoutTermReferences(code);
    const walked w = _unreach_eTerm(code, cut);
    reference->term(w.term);
    // Looked up again instead of using versions, as the walk above may have added to the store.
    termreference_store_[reference].push_back({reference, cut, w.cut});
    registerTermReference_AsUsed(other.info);
    // With equal exit flags only the first version is counted as used. The second is counted too
    // when they differ, for example when entry false leads to exit false and entry true to exit
    // true.
    if (other.exit != w.cut) registerTermReference_AsUsed(reference);
    return {w.cut, mkTerm::termreference(reference)};
  }
  const walked w = _unreach_eTerm(reference->term(), cut);
  // When the maker gives back something other than a reference, no version is stored, and the next
  // use of the reference walks its body again.
  const eTerm* made = eTermReferenceInfo::_mk_termReference(w.term);
  if (is<eTerm::termreference>(made)) {
    eTermReferenceInfo* info = as<eTerm::termreference>(made).info;
    info->originalCursor(reference->originalCursor());
    termreference_store_[reference].push_back({info, cut, w.cut});
  }
  return {w.cut, made};
}

// --- Reports -----------------------------------------------------------------------------------

void unreachOptimize::registerUnreachableCode_IfNeed(const eTerm* term) {
  if (!needunreachablecodewarning_) return;
  // A removed disjunction is reported branch by branch.
  for (const eTerm* t : eTools::_getDisjuncts(term))
    if (isUnreachableCodeRegistrationRequired(t)) registerUnreachableCode(t);
}

void unreachOptimize::registerUnreachableCode(const eTerm* term) {
  if (!is<eTerm::termreference>(term)) {
    unreachablecode_.push_back(term);
    return;
  }
  // A shared sub-term is dead only when its uses are all removed, so removals are counted. The use
  // that made the version is not counted, and a reuse adds one. Used twice with the same cut flag,
  // it has count 1: one removal leaves 0 and no report, a second leaves -1 and a report.
  const eTermReferenceInfo* version = as<eTerm::termreference>(term).info;
  // The index maps a version to its place in the vector, which keeps the order of first
  // registration for the reports. A version first met as removed starts at UINT32_MAX, the
  // unsigned form of -1, and a later use wraps it to 0.
  auto [at, added] = unreachableReferenceIndex_.emplace(version, unreachableReferences_.size());
  if (added)
    unreachableReferences_.push_back({version, UINT32_MAX});
  else
    --unreachableReferences_[at->second].second;
}

void unreachOptimize::registerTermReference_AsUsed(const eTermReferenceInfo* version) {
  if (!needunreachablecodewarning_) return;
  auto [at, added] = unreachableReferenceIndex_.emplace(version, unreachableReferences_.size());
  if (added)
    unreachableReferences_.push_back({version, 1});
  else
    ++unreachableReferences_[at->second].second;
}

void unreachOptimize::reportAll() {
  for (const eTerm* term : unreachablecode_) {
    // A succeed info met more than once stands in several places, some of which may still be
    // reached, so it is reported only when it was met exactly once.
    if (is<eTerm::succeedterm>(term)) {
      eSucceedTermInfo* info = as<eTerm::succeedterm>(term).info;
      const auto count = succeedterm_store_.find(info);
      if (count != succeedterm_store_.end() && count->second == 1)
        eTools::reportUnreachableOrExcessiveCode_cursor(info->_getCursor());
      continue;
    }
    eTools::reportUnreachableOrExcessiveCode_eTerm(term);
  }
  // The cast turns a wrapped count back into a negative number, which means that removals
  // outnumber the counted uses.
  for (const auto& [version, count] : unreachableReferences_)
    if (static_cast<std::int32_t>(count) < 0)
      eTools::reportUnreachableOrExcessiveCode_cursor(version->originalCursor());
}

} // namespace cvx::compiler
