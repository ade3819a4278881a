// The visit of constructor bodies: each term gives the constructor calls it makes whenever it
// succeeds; conjunctions add them up, branches are compared (c660 for a call one way makes and
// another does not) and disjunctions look at whether their second alternative can start. Calls
// inside trap and finally goals, foreach bodies and findall goals may run zero or several
// times: they are recorded (so no default call is added a second time) and reported with c660.
// Right-nested conjunctions are walked in a loop; nested terms run on deepStack segments.
#include "cvxc/PreGenerationCheck/constructorsCheck.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::preGenerationCheck {

namespace {

using constrInfo = constructorsCheck::constrInfo;
using constrInfoList = constructorsCheck::constrInfoList;
using visitResult = constructorsCheck::visitResult;

// Two scopes match by name or, when the names differ, by resolving to the same scope object. An
// expression without info or without a resolved scope can match only by name: two unresolved ones
// do not count as equal merely because both give null.
bool isEqual_eScopeExpr(const eScopeExpr* a, const eScopeExpr* b) {
  if (eTools::isEqual_eScopeExpr_byName(a, b)) return true;
  eScope* first = a->info ? a->info->_tryGetScope() : nullptr;
  eScope* second = b->info ? b->info->_tryGetScope() : nullptr;
  return first && first == second;
}

// The result points into `list`, so it holds only while that list lives unchanged. The first match
// wins, which makes the earliest recorded call the one named in a "see also".
const constrInfo* findConstrInfo(const constrInfoList& list, const eScopeExpr* scope) {
  for (const constrInfo& call : list)
    if (isEqual_eScopeExpr(call.initializedScope, scope)) return &call;
  return nullptr;
}
// Matches by scope, not by call: the entries come from `a`, in its order, so later messages point
// at the calls of the first list even if `b` has its own call for the same class.
constrInfoList intersection(const constrInfoList& a, const constrInfoList& b) {
  constrInfoList both;
  for (const constrInfo& call : a)
    if (findConstrInfo(b, call.initializedScope)) both.push_back(call);
  return both;
}
constrInfoList minus(const constrInfoList& a, const constrInfoList& b) {
  constrInfoList rest;
  for (const constrInfo& call : a)
    if (!findConstrInfo(b, call.initializedScope)) rest.push_back(call);
  return rest;
}
// `a` is taken by value so that a caller can move its list in. Order is kept and duplicates are
// not removed.
constrInfoList concat(constrInfoList a, const constrInfoList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Goes by the flag set in `_constructorVisit`, so no scope comparison is needed here.
const constrInfo* ownConstructorCall(const constrInfoList& list) {
  for (const constrInfo& call : list)
    if (call.isOwnConstructor) return &call;
  return nullptr;
}
visitResult plain(constrInfoList calls) {
  return visitResult{false, std::move(calls), {}};
}

// The first alternative of a disjunction always fails before a cut, or never fails before one.
bool or_SecondStartGuaranteed(const cutMode::mode& m) {
  return m.FailPreCut && !m.FailPostCut && !m.SucceedPreCut && !m.SucceedPostCut;
}
// Together with the test above this leaves a middle case: a mode with both FailPreCut and
// SucceedPreCut answers no to both, meaning that the second alternative may or may not start.
bool or_SecondWillNeverStart(const cutMode::mode& m) {
  return !m.FailPreCut;
}

// Only a cut mode that mode analysis stored counts: a term without one cannot fail here.
bool isDeterm(const eTerm* term) {
  // The answer is true for a term that can fail before a cut. A unification counts as one without
  // a look at its stored mode.
  if (is<eTerm::unify>(term)) return true;
  eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  const std::optional<cutMode::mode> mode = info ? info->_tryGetCutMode() : std::nullopt;
  return mode && mode->FailPreCut;
}

void reportFailurePossibility(const constrInfo& call) {
  messageMgr::errorAndContinue(call.callInfo->_getCursor(), message::stopinitializationviafailpossibility());
}

} // namespace

// Flattens a split result with the calls before the first failure in front, which is the order the
// term makes them in.
constrInfoList visitResult::all() const {
  return concat(beforeFirstFailure, afterFirstFailure);
}

// --- Driver ---------------------------------------------------------------------------------

void constructorsCheck::doPreGenerationCheck() {
  // The clauses are taken first: a rebuilt clause is put at the front of the families and must
  // not be checked again.
  std::vector<const eClause*> clauses;
  implementation_->_getClause_nd([&](const eClause* clause) {
    clauses.push_back(clause);
    return true;
  });
  for (const eClause* clause : clauses) validateConstructorClause_IfAny(clause);
  baseclasslist_.clear();
  baseconstructorcalls_.clear();
  currentscopename_ = nullptr;
  currentclause_ = nullptr;
}

// Clauses of other members and clauses with an erroneous body are passed over. For the rest the
// order matters: `checkUse` reads `currentclause_` and the visit reads the base class list, so
// both are set first, and the steps after the visit work from its result.
void constructorsCheck::validateConstructorClause_IfAny(const eClause* clause) {
  const eMemberDeclaration* member = clause->info->_tryGetMemberDeclaration();
  if (!member || !is<eMemberDeclaration::constructor>(member) || eTools::isTermErroneous(clause->body))
    return;
  currentclause_ = clause->info;
  initBaseClassList();
  const visitResult result = _visit_eTerm(clause->body, state{});
  createMissingBaseConstructorCallTerms(clause, result);
  reportNotInitializedBaseClass(clause->info->_getCursor(), result);
  rebuildConstructorClause(clause);
}

// Runs afresh for each constructor clause, so nothing collected for one clause reaches the next.
void constructorsCheck::initBaseClassList() {
  baseclasslist_.clear();
  baseconstructorcalls_.clear();
  currentscopename_ = implementation_->_scopeSupport()->_getScopeExpr();
  implementation_->_getInheritedClass_nd([&](const eScopeExpr* base) {
    baseclasslist_.push_back(base);
    return true;
  });
}

bool constructorsCheck::isOwn(const eScopeExpr* scope) const {
  return currentscopename_ && isEqual_eScopeExpr(scope, currentscopename_);
}

// A call of an own constructor is enough by itself; otherwise each inherited class needs a call in
// the state. With no inherited classes the loop has nothing to ask and the object counts as
// initialised from the start.
bool constructorsCheck::isObjectFullyInitialized(const state& s) const {
  if (ownConstructorCall(s.initialized)) return true;
  for (const eScopeExpr* base : baseclasslist_)
    if (!findConstrInfo(s.initialized, base)) return false;
  return true;
}

// Only calls made before a possible failure count, and one own constructor call stands for all of
// the base classes. With bases A and B and the calls [A], the result is a single error, for B.
void constructorsCheck::reportNotInitializedBaseClass(const cursor& at, const visitResult& result) const {
  if (result.underOr || ownConstructorCall(result.beforeFirstFailure)) return;
  for (const eScopeExpr* base : baseclasslist_)
    if (!findConstrInfo(result.beforeFirstFailure, base))
      messageMgr::errorAndContinue(at, message::baseclassnotinitialized(eTools::_scopeExpr2Message(base)));
}

// --- The visit by term kind -----------------------------------------------------------------

visitResult constructorsCheck::_visit_eTerm(const eTerm* term, const state& s) {
  visitResult result;
  deepStack::call([&] { result = visitNode(term, s); });
  return result;
}

visitResult constructorsCheck::visitNode(const eTerm* term, const state& s) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::andterm:
    return _visit_andTerm(term, s);
  case K::orterm:
    return _visit_orTerm(as<eTerm::orterm>(term).left, as<eTerm::orterm>(term).right, s);
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    return _visit_ifThenElseTerm(t.condition, t.thenPart, t.elsePart, s);
  }
  case K::commoncase:
    return _visit_commonCase(as<eTerm::commoncase>(term).cases, as<eTerm::commoncase>(term).otherwise, s);
  case K::termapplication:
    return _visit_termApplication(as<eTerm::termapplication>(term).applied,
                                  as<eTerm::termapplication>(term).arguments, s);
  case K::notterm:
    return _visit_eTerm(as<eTerm::notterm>(term).goal, s);
  // A shared term is visited anew at each reference, with the state that holds at that place.
  case K::termreference:
    return _visit_eTerm(as<eTerm::termreference>(term).info->term(), s);
  case K::bind:
    return _visit_eTerm(as<eTerm::bind>(term).value, s);
  case K::box:
    return _visit_eTerm(as<eTerm::box>(term).value, s);
  case K::unbox:
    return _visit_eTerm(as<eTerm::unbox>(term).value, s);
  case K::cutscope:
    return _visit_eTerm(as<eTerm::cutscope>(term).goal, s);
  case K::unify: // the calls on both sides are made whenever the unification succeeds
    return _result_and(_visit_eTerm(as<eTerm::unify>(term).left, s),
                       _visit_eTerm(as<eTerm::unify>(term).right, s));
  // A goal that may run several times, or stop half way, cannot initialise a class: its calls
  // are reported and recorded.
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    return _result_and(visitMayNotComplete(t.goal, s), visitMayNotComplete(t.handler, s));
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    // The calls of the goal enter the state of the final part although they may not have
    // completed, so a call there for the same class is reported as a doubled initialisation. The
    // final part itself is visited as an ordinary term, and its calls are not reported as
    // doubtful.
    const visitResult goal = visitMayNotComplete(t.goal, s);
    state after = s;
    after.initialized = concat(s.initialized, goal.all());
    return _result_and(goal, _visit_eTerm(t.always, after));
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    return _result_and(visitMayNotComplete(t.generator, s), visitMayNotComplete(t.body, s));
  }
  case K::findalloperation:
    return visitMayNotComplete(as<eTerm::findalloperation>(term).goal, s);
  // A name or selection that is not applied calls nothing, so it adds no constructor call; it is
  // only checked as a use of the object.
  case K::namedterm:
  case K::objectselectorapplication:
    checkUse(term, s);
    return {};
  // Other kinds of terms give no calls, and their nested terms are not entered. A new kind of term
  // that can hold a constructor call needs its own case above.
  default:
    return {};
  }
}

// Turning or-mode off keeps a conjunction inside from splitting its calls at a failure. The result
// is flattened anyway, since each call is reported wherever it stands, and it is still returned so
// that the class counts as initialised for what follows.
visitResult constructorsCheck::visitMayNotComplete(const eTerm* term, const state& s) {
  state inside = s;
  inside.underOrBeforeFirstFailure = false;
  visitResult result = _visit_eTerm(term, inside);
  constrInfoList calls = result.all();
  for (const constrInfo& call : calls) reportFailurePossibility(call);
  return plain(std::move(calls));
}

// A conjunction chain A1, ..., An, B: each part is visited in the state after the parts before
// it; the results are then joined from the right.
visitResult constructorsCheck::_visit_andTerm(const eTerm* term, const state& s) {
  // In or-mode the joined result is split at the first part that can fail. Take A(), X = 1, B():
  // the parts give [A], an empty split and [B]. Joined from the right, the last two make a split
  // with nothing before and [B] after, and the first puts A in front: [A] before the failure, [B]
  // after it.
  std::vector<visitResult> results;
  state current = s;
  while (is<eTerm::andterm>(term)) {
    const eTerm* left = as<eTerm::andterm>(term).left;
    visitResult result = _visit_eTerm(left, current);
    const bool determ = isDeterm(left);
    // Inside or-mode the calls up to and including the first part that can fail stay together.
    if (!result.underOr && determ && current.underOrBeforeFirstFailure)
      result = visitResult{true, std::move(result.beforeFirstFailure), {}};
    // Switched off once a part can fail, so later parts come back plain and land behind the first
    // failure point instead of opening a second one.
    if (determ) current.underOrBeforeFirstFailure = false;
    current.initialized = concat(std::move(current.initialized), result.all());
    results.push_back(std::move(result));
    term = as<eTerm::andterm>(term).right;
  }
  // The last part gets no split of its own: no call of this chain follows it, so there is nothing
  // to separate from the calls before.
  visitResult joined = _visit_eTerm(term, current);
  for (auto it = results.rbegin(); it != results.rend(); ++it) joined = _result_and(*it, joined);
  return joined;
}

// Calls that the left side makes before its first failure have happened when the right side
// starts, so the right side sees them as made. For "A(), X = 1, B() or ..." the right side starts
// with A initialised but not B: calling A again is a doubled initialisation, calling B is not.
visitResult constructorsCheck::_visit_orTerm(const eTerm* left, const eTerm* right, const state& s) {
  state first = s;
  first.underOrBeforeFirstFailure = true;
  const visitResult resultLeft = _visit_eTerm(left, first);
  state second = s;
  second.underOrBeforeFirstFailure = false;
  second.initialized = concat(s.initialized, resultLeft.beforeFirstFailure);
  const visitResult resultRight = _visit_eTerm(right, second);
  return _result_or(resultLeft, resultRight, left);
}

// The branches start from the state before the condition.
visitResult constructorsCheck::_visit_ifThenElseTerm(const eTerm* condition, const eTerm* thenPart,
                                                     const eTerm* elsePart, const state& s) {
  const visitResult resultCondition = _visit_eTerm(condition, s);
  const bool thenErroneous = eTools::isTermErroneous(thenPart);
  const bool elseErroneous = eTools::isTermErroneous(elsePart);
  // An erroneous branch is left out of the comparison, so its incomplete calls raise no reports
  // about differences. If both are erroneous this stays empty and only the calls of the condition
  // count.
  visitResult branches;
  if (thenErroneous && !elseErroneous) {
    branches = _visit_eTerm(elsePart, s);
  } else if (elseErroneous && !thenErroneous) {
    branches = _visit_eTerm(thenPart, s);
  } else if (!thenErroneous) {
    // The else part is visited first, so messages from inside it come before those of the then
    // part; the comparison still takes the results in the order then, else.
    visitResult resultElse = _visit_eTerm(elsePart, s);
    visitResult resultThen = _visit_eTerm(thenPart, s);
    branches = _commonCaseResultsAnalyze({std::move(resultThen), std::move(resultElse)});
  }
  return _result_and(resultCondition, branches);
}

visitResult constructorsCheck::_visit_commonCase(eList<eCaseMatch> cases, const eTerm* otherwise,
                                                 const state& s) {
  std::vector<visitResult> results;
  if (!is<eTerm::noterm>(otherwise)) results.push_back(_visit_eTerm(otherwise, s));
  std::vector<visitResult> matches;
  // Counts down without letting the unsigned index pass below zero. Branches 0, 1, 2 are visited
  // as 2, 1, 0, and the reversed insertion below puts their results back in source order after
  // that of `otherwise`.
  for (std::uint32_t i = cases.size(); i-- > 0;)
    if (!eTools::isTermErroneous(cases[i]->branch)) matches.push_back(_visit_eTerm(cases[i]->branch, s));
  results.insert(results.end(), std::make_move_iterator(matches.rbegin()),
                 std::make_move_iterator(matches.rend()));
  return _commonCaseResultsAnalyze(results);
}

visitResult constructorsCheck::_visit_termApplication(const eTerm* applied, eList<eTerm> arguments,
                                                      const state& s) {
  // The arguments are visited for the messages this gives; their results do not enter the result
  // of the application. Each argument starts from the same state.
  for (const eTerm* argument : arguments) _visit_eTerm(argument, s);
  const eSelector* selector = nullptr;
  if (is<eTerm::namedterm>(applied)) selector = as<eTerm::namedterm>(applied).selector;
  if (is<eTerm::objectselectorapplication>(applied))
    selector = as<eTerm::objectselectorapplication>(applied).selector;
  const eMemberDeclaration* member = selector ? selector->info->_tryGetMemberDeclaration() : nullptr;
  if (member && eTools::is_Constructor(member)) {
    // The class being initialised is the one that declares the constructor, whatever scope the
    // call was written with.
    eScope* declaring = eTools::_getPredicateInfo(member)->getOwnScope();
    eScopeSupport* support = declaring ? declaring->_scopeSupport() : nullptr;
    if (support) return _constructorVisit(support->_getScopeExpr(), selector->info, s);
  }
  // Reached for ordinary calls, and for a constructor whose declaring scope cannot be found.
  // Visiting the applied term runs `checkUse` on it, so calling an object predicate too early
  // gives the warning.
  _visit_eTerm(applied, s);
  return {};
}

visitResult constructorsCheck::_constructorVisit(const eScopeExpr* scope, eNamedTermInfo* call,
                                                 const state& s) {
  const cursor at = call->_getCursor();
  const constrInfo* own = ownConstructorCall(s.initialized);
  // An own constructor has already initialised the whole object, so a later call for another class
  // is an error. The rejected call is not recorded.
  if (own && !isOwn(scope)) {
    messageMgr::errorAndContinue(at, message::illegalobjectinitialization());
    messageMgr::seeAlso(own->callInfo->_getCursor());
    return {};
  }
  if (isOwn(scope)) {
    // A second own call is an error only if there are base classes. The first own call is instead
    // checked against the base calls before it: after A(), an own call reports A as initialised
    // twice. In either case the call is recorded, so no base class is reported as missing
    // afterwards.
    if (own && !baseclasslist_.empty()) {
      messageMgr::errorAndContinue(at, message::illegalobjectinitialization());
      messageMgr::seeAlso(own->callInfo->_getCursor());
    } else {
      for (const constrInfo& earlier : s.initialized) {
        if (earlier.isOwnConstructor) continue;
        messageMgr::errorAndContinue(
            at, message::doublingobjectinitialization(eTools::_scopeExpr2Message(earlier.initializedScope)));
        messageMgr::seeAlso(earlier.callInfo->_getCursor());
      }
    }
    return plain({constrInfo{scope, call, true}});
  }
  if (const constrInfo* earlier = findConstrInfo(s.initialized, scope)) {
    messageMgr::errorAndContinue(at,
                                 message::doublingobjectinitialization(eTools::_scopeExpr2Message(scope)));
    messageMgr::seeAlso(earlier->callInfo->_getCursor());
    return {};
  }
  return plain({constrInfo{scope, call, false}});
}

// A named object member (not a constructor, not a fact) or anything selected from This is a use
// of the object.
void constructorsCheck::checkUse(const eTerm* term, const state& s) {
  if (is<eTerm::namedterm>(term)) {
    eNamedTermInfo* selector = as<eTerm::namedterm>(term).selector->info;
    const eMemberDeclaration* member = selector->_tryGetMemberDeclaration();
    if (member && eTools::is_ObjectMember(member) && !eTools::is_Constructor(member) &&
        !eTools::_tryGetFactInfo(member))
      check_useNotInitializedObject(selector->_getCursor(), s);
    return;
  }
  const auto& application = as<eTerm::objectselectorapplication>(term);
  // Selection from an object other than This is no use of the object under construction. The test
  // needs `currentclause_`, set before the visit starts.
  if (currentclause_->isThisVariable_eTerm(application.object))
    check_useNotInitializedObject(application.info->_getCursor(), s);
}

// The state holds the calls of the parts before this one, so the same member use can give the
// warning at the start of a body and none after the base constructor calls.
void constructorsCheck::check_useNotInitializedObject(const cursor& at, const state& s) {
  if (!isObjectFullyInitialized(s)) messageMgr::warning(at, message::usenotinitializedobject());
}

// --- Merges ---------------------------------------------------------------------------------
// Two split results, or a split result where a plain one is expected, are joined as their lists
// in order: the split matters only to the disjunction that made it.

visitResult constructorsCheck::_result_and(const visitResult& first, const visitResult& second) const {
  if (!first.underOr && !second.underOr)
    return plain(concat(first.beforeFirstFailure, second.beforeFirstFailure));
  // With no split in `first`, its calls come before the failure point of `second`, which stays
  // where it was.
  if (!first.underOr)
    return visitResult{true, concat(first.beforeFirstFailure, second.beforeFirstFailure),
                       second.afterFirstFailure};
  // Once `first` can fail, all that `second` calls lies behind that failure, whether it was split
  // or not: [A] | [] joined with plain [B] gives [A] | [B].
  return visitResult{true, first.beforeFirstFailure, concat(first.afterFirstFailure, second.all())};
}

void constructorsCheck::checkListEqualityAndReportError(const constrInfoList& x,
                                                        const constrInfoList& y) const {
  // Takes what is in one list but not the other and reports only its first entry, looking at `x`
  // before `y`: [A, B] against [B, C] differs in A and C, and A is reported. With an empty `y`,
  // any call in `x` is an error.
  const constrInfoList differ = concat(minus(x, y), minus(y, x));
  if (!differ.empty()) reportFailurePossibility(differ.front());
}

visitResult constructorsCheck::_result_or(const visitResult& first, const visitResult& second,
                                          const eTerm* left) const {
  const eTools::cutModeView leftMode = eTools::_viewCutMode_eTerm(left);
  const cutMode::mode& mode = *leftMode;
  const constrInfoList lb = second.all();
  // The left side has no split, so its calls stand as one group. Only if it surely fails do the
  // calls of the right side add to them; otherwise the right side must make none, or the ways to
  // succeed would differ.
  if (!first.underOr) {
    if (or_SecondWillNeverStart(mode) || !or_SecondStartGuaranteed(mode)) {
      checkListEqualityAndReportError(lb, {});
      return plain(first.beforeFirstFailure);
    }
    return plain(concat(first.beforeFirstFailure, lb));
  }
  // The right side never runs, so calls there are reported, as are those of the left side behind
  // its failure point.
  if (or_SecondWillNeverStart(mode)) {
    checkListEqualityAndReportError(first.afterFirstFailure, {});
    checkListEqualityAndReportError(lb, {});
    return plain(first.beforeFirstFailure);
  }
  // Either side may be the one that succeeds, so what the left calls after its failure point must
  // match what the right calls. "A(), X = 1, B()" against "B()" passes, and both ways end with [A,
  // B].
  if (!or_SecondStartGuaranteed(mode)) {
    checkListEqualityAndReportError(first.afterFirstFailure, lb);
    return plain(first.all());
  }
  // The left side surely fails, so its later calls cannot count and are reported; the calls before
  // the failure are followed by those of the right side.
  checkListEqualityAndReportError(first.afterFirstFailure, {});
  return plain(concat(first.beforeFirstFailure, lb));
}

visitResult constructorsCheck::_commonCaseResultsAnalyze(const std::vector<visitResult>& results) const {
  if (results.empty()) return {};
  // A single way has nothing to be compared with and is handed on as it is, with its split if it
  // has one.
  if (results.size() == 1) return results[0];
  // [R1, R2, rest] merges as compare(compare(R1, R2), analyse(rest)): the pairs are compared
  // first, left to right, then folded from the right (the order in which the reports come).
  std::vector<visitResult> pairs;
  for (std::size_t i = 0; i + 1 < results.size(); i += 2)
    pairs.push_back(_commonCaseResultsCompare(results[i], results[i + 1]));
  // At least two results remain here, so there is at least one pair and the subtraction below
  // cannot wrap. Five results give the pairs P0 and P1 and start from R5: compare(P0, compare(P1,
  // R5)). Four start from P1 and leave only P0 to fold in.
  visitResult merged = results.size() % 2 ? results.back() : pairs.back();
  for (std::size_t k = results.size() % 2 ? pairs.size() : pairs.size() - 1; k-- > 0;)
    merged = _commonCaseResultsCompare(pairs[k], merged);
  return merged;
}

visitResult constructorsCheck::_commonCaseResultsCompare(const visitResult& first,
                                                         const visitResult& second) const {
  const constrInfoList l1 = first.all();
  const constrInfoList l2 = second.all();
  const bool own1 = ownConstructorCall(l1) != nullptr;
  const bool own2 = ownConstructorCall(l2) != nullptr;
  // An own constructor call initialises everything, so a way that has one is not compared call by
  // call. The other way's calls are what remains to be checked: [own] against [A] gives [A], so a
  // base class missing there still shows up later.
  if (own1 && own2) return plain(intersection(l1, l2));
  if (own1) return plain(l2);
  if (own2) return plain(l1);
  // Unlike the check for disjunctions, this reports each differing call. Only calls that both ways
  // make are kept: [A, B] against [A] reports B and returns [A].
  for (const constrInfo& call : concat(minus(l1, l2), minus(l2, l1))) reportFailurePossibility(call);
  return plain(intersection(l1, l2));
}

} // namespace cvx::compiler::preGenerationCheck
